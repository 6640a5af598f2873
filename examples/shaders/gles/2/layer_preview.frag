precision mediump float;

varying float height;

uniform float layer_height;
uniform float current_top;
uniform vec4 low_color;
uniform vec4 high_color;

void main()
{
    if (height > current_top)
        discard;
    float band = mod(floor(height / layer_height), 2.0);
    gl_FragColor = mix(low_color, high_color, 0.15 + 0.1 * band);
}
