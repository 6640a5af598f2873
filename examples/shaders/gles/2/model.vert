attribute vec3 position;
attribute vec3 normal;

uniform mat4 projection_matrix;
uniform mat4 view_matrix;
uniform mat4 model_matrix;
uniform mat3 normal_matrix;

varying vec3 world_position;
varying vec3 world_normal;

void main()
{
    vec4 world = model_matrix * vec4(position, 1.0);
    world_position = world.xyz;
    world_normal = normal_matrix * normal;
    gl_Position = projection_matrix * view_matrix * world;
}
