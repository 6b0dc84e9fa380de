// Vertex-lit models: the texture times the baked vertex colour, where 128 is neutral.
#include "common.fxh"

vertex VS
{
    layout(location = ATTR_POSITION) in vec3 Position;
    layout(location = ATTR_NORMAL) in vec3 Normal;
    layout(location = ATTR_TEXCOORD0) in vec2 Uv;
    layout(location = ATTR_COLOR0) in vec4 Color;
    out vec2 uv;
    out vec4 color;
#include "lighting.glsl"
    void main()
    {
        gl_Position = WorldViewProj * vec4(Position, 1.0);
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
        FragColor = min(t * color * 2.0, vec4(1.0));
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
