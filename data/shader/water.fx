// Water surfaces: the reflected environment texture blended by the vertex alpha and the water alpha.
#include "common.fxh"

vertex VS
{
    layout(location = ATTR_POSITION) in vec3 Position;
    layout(location = ATTR_NORMAL) in vec3 Normal;
    layout(location = ATTR_TEXCOORD0) in vec2 Uv;
    layout(location = ATTR_COLOR0) in vec4 Color;
    out vec2 uv;
    out vec4 color;
    void main()
    {
        gl_Position = WorldViewProj * vec4(Position, 1.0);
        // Reflection of the eye ray about the normal picks the texel.
        vec3 n = Normal;
        float len = length(n);
        if (len > 0.000001)
            n /= len;
        vec3 e = normalize(Position - EyePos);
        vec3 r = e - 2.0 * dot(n, e) * n;
        uv = vec2((r.x + 1.0) * 0.5, (r.z + 1.0) * 0.5);
        color = vec4(Color.rgb, Color.a * WaterAlpha);
    }
}

fragment FS
{
    in vec2 uv;
    in vec4 color;
    void main()
    {
        FragColor = vec4(texture(Tex0Sampler, uv).rgb, color.a);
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
