// Translucent models: the texture blended by its alpha and the material alpha, behind nearer surfaces.
#include "common.fxh"

vertex VS
{
    layout(location = ATTR_POSITION) in vec3 Position;
    layout(location = ATTR_NORMAL) in vec3 Normal;
    layout(location = ATTR_TEXCOORD0) in vec2 Uv;
    out vec2 uv;
    out vec4 color;
#include "lighting.glsl"
    void main()
    {
        gl_Position = WorldViewProj * vec4(Position, 1.0);
        uv = Uv;
        color = LitColor(Normal);
    }
}

fragment FS
{
    in vec2 uv;
    in vec4 color;
    void main()
    {
        vec4 t = texture(Tex0Sampler, uv);
        FragColor = vec4(t.rgb, t.a * color.a);
    }
}

technique Main
{
    pass P0
    {
        VertexProgram = VS;
        FragmentProgram = FS;
        ZEnable = true; ZWriteEnable = false; AlphaTestEnable = false; AlphaBlendEnable = true; SrcBlend = SrcAlpha; DestBlend = InvSrcAlpha;
    }
}
