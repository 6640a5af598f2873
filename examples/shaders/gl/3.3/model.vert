#version 330 core
layout(location = 0) in vec3 position;
layout(location = 1) in vec3 normal;

uniform mat4 projection_matrix;
uniform mat4 view_matrix;
uniform mat4 model_matrix;

out vec3 world_position;
out vec3 world_normal;

void main()
{
    vec4 world = model_matrix * vec4(position, 1.0);
    world_position = world.xyz;
    world_normal = mat3(transpose(inverse(model_matrix))) * normal;
    gl_Position = projection_matrix * view_matrix * world;
}
