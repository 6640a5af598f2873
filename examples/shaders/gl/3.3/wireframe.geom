#version 330 core
layout(triangles) in;
layout(triangle_strip, max_vertices = 3) out;

uniform vec2 viewport_size;

noperspective out vec3 edge_distance;

// Distance of each corner to the opposite edge in window space, so the fragment stage can
// draw edges of constant width.
void main()
{
    vec2 p0 = viewport_size * gl_in[0].gl_Position.xy / gl_in[0].gl_Position.w;
    vec2 p1 = viewport_size * gl_in[1].gl_Position.xy / gl_in[1].gl_Position.w;
    vec2 p2 = viewport_size * gl_in[2].gl_Position.xy / gl_in[2].gl_Position.w;
    float area = abs((p1.x - p0.x) * (p2.y - p0.y) - (p2.x - p0.x) * (p1.y - p0.y));

    edge_distance = vec3(area / length(p2 - p1), 0.0, 0.0);
    gl_Position = gl_in[0].gl_Position;
    EmitVertex();
    edge_distance = vec3(0.0, area / length(p2 - p0), 0.0);
    gl_Position = gl_in[1].gl_Position;
    EmitVertex();
    edge_distance = vec3(0.0, 0.0, area / length(p1 - p0));
    gl_Position = gl_in[2].gl_Position;
    EmitVertex();
    EndPrimitive();
}
