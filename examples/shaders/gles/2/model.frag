precision mediump float;

varying vec3 world_position;
varying vec3 world_normal;

uniform vec3 eye_position;
uniform vec3 light_direction;
uniform vec4 base_color;

void main()
{
    vec3 n = normalize(world_normal);
    vec3 l = normalize(-light_direction);
    vec3 v = normalize(eye_position - world_position);
    float diffuse = max(dot(n, l), 0.0);
    float specular = pow(max(dot(reflect(-l, n), v), 0.0), 32.0);
    vec3 lit = base_color.rgb * (0.25 + 0.65 * diffuse) + vec3(0.2 * specular);
    gl_FragColor = vec4(lit, base_color.a);
}
