#version 330 core
noperspective in vec3 edge_distance;

uniform vec4 fill_color;
uniform vec4 line_color;
uniform float line_width;

out vec4 frag_color;

void main()
{
    float d = min(edge_distance.x, min(edge_distance.y, edge_distance.z));
    float edge = 1.0 - smoothstep(line_width - 1.0, line_width + 1.0, d);
    frag_color = mix(fill_color, line_color, edge);
}
