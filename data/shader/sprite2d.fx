// Screen sprites: the texture as it is at pixel positions, colour-keyed texels left out.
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
#include "keying.glsl"
    void main()
    {
        vec4 t = texture(Tex0Sampler, uv);
        if (KeyedOut(t))
            discard;
        FragColor = t;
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
