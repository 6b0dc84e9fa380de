// Lightmapped models under the environment: drawn as lightmapped models.
#include "common.fxh"

vertex VS
{
    layout(location = ATTR_POSITION) in vec3 Position;
    layout(location = ATTR_NORMAL) in vec3 Normal;
    layout(location = ATTR_TEXCOORD0) in vec2 Uv;
    layout(location = ATTR_TEXCOORD1) in vec2 LightmapUv;
    out vec2 uv;
    out vec2 uv1;
    void main()
    {
        gl_Position = WorldViewProj * vec4(Position, 1.0);
        uv = Uv;
        uv1 = LightmapUv;
    }
}

fragment FS
{
    in vec2 uv;
    in vec2 uv1;
#include "keying.glsl"
    void main()
    {
        vec4 t = texture(Tex0Sampler, uv);
        if (KeyedOut(t))
            discard;
        FragColor = min(t * texture(Tex1Sampler, uv1) * 2.0, vec4(1.0));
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
