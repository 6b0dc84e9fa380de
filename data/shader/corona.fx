// Light coronas: the glow texture times the vertex colour, added to the picture at pixel positions.
#include "common.fxh"

vertex VS
{
    layout(location = ATTR_POSITION) in vec4 Position;
    layout(location = ATTR_COLOR0) in vec4 Color;
    layout(location = ATTR_TEXCOORD0) in vec2 Uv;
    out vec2 uv;
    out vec4 color;
    void main()
    {
        gl_Position = ScreenToClip(Position);
        uv = Uv;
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
        ZEnable = false; ZWriteEnable = false; AlphaTestEnable = false; AlphaBlendEnable = true; SrcBlend = One; DestBlend = One;
    }
}
