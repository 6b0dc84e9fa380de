// Terrain under a lightmap, second pass: the ground already drawn times the lightmap, where 128 is
// neutral. The caller sets the depth comparison (equal) on the device; this pass sets none.
#include "common.fxh"

vertex VS
{
    layout(location = ATTR_POSITION) in vec3 Position;
    out vec2 uv;
    void main()
    {
        vec4 p = vec4(Position, 1.0);
        gl_Position = WorldViewProj * p;
        uv = (WorldToLMapUV * p).xy;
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
        ZEnable = true; ZWriteEnable = false; AlphaTestEnable = false; AlphaBlendEnable = true; SrcBlend = DestColor; DestBlend = SrcColor;
    }
}
