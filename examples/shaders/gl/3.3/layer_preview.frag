#version 330 core
in float height;

uniform float layer_height;
uniform float current_top;
uniform vec4 low_color;
uniform vec4 high_color;

out vec4 frag_color;

void main()
{
    if (height > current_top)
        discard;
    float band = mod(floor(height / layer_height), 2.0);
    frag_color = mix(low_color, high_color, 0.15 + 0.1 * band);
}
