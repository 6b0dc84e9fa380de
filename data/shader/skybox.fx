// The sky: its texture as it is, behind everything (no depth).
#include "common.fxh"

vertex VS
{
    layout(location = ATTR_POSITION) in vec3 Position;
    layout(location = ATTR_NORMAL) in vec3 Normal;
    layout(location = ATTR_TEXCOORD0) in vec2 Uv;
    out vec2 uv;
    void main()
    {
        gl_Position = WorldViewProj * vec4(Position, 1.0);
        uv = Uv;
    }
}

fragment FS
{
    in vec2 uv;
    void main()
    {
        FragColor = texture(Tex0Sampler, uv);
    }
}

technique Main
{
    pass P0
    {
        VertexProgram = VS;
        FragmentProgram = FS;
        ZEnable = false; ZWriteEnable = false; AlphaTestEnable = false; AlphaBlendEnable = false;
    }
}
