#version 330 core
layout(location = 0) in vec3 position;

uniform mat4 projection_matrix;
uniform mat4 view_matrix;

out float height;

void main()
{
    height = position.z;
    gl_Position = projection_matrix * view_matrix * vec4(position, 1.0);
}
