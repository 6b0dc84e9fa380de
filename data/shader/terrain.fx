// Terrain: the ground texture (detail coordinates from the world position) times the vertex colour.
#include "common.fxh"

vertex VS
{
    layout(location = ATTR_POSITION) in vec3 Position;
    layout(location = ATTR_COLOR0) in vec4 Color;
    out vec2 uv;
    out vec4 color;
    void main()
    {
        vec4 p = vec4(Position, 1.0);
        gl_Position = WorldViewProj * p;
        uv = (WorldToDetailUV * p).xy;
        color = Color;
    }
}

fragment FS
{
    in vec2 uv;
    in vec4 color;
    void main()
    {
        FragColor = texture(Tex0Sampler, uv) * color;
    }
}

technique Main
{
    pass P0
    {
        VertexProgram = VS;
        FragmentProgram = FS;
        ZEnable = true; ZWriteEnable = true; AlphaTestEnable = false; AlphaBlendEnable = false;
    }
}
