// Terrain under a lightmap, first pass: the ground texture as it is, laying down the depth.
#include "common.fxh"

vertex VS
{
    layout(location = ATTR_POSITION) in vec3 Position;
    out vec2 uv;
    void main()
    {
        vec4 p = vec4(Position, 1.0);
        gl_Position = WorldViewProj * p;
        uv = (WorldToDetailUV * p).xy;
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
        ZEnable = true; ZWriteEnable = true; AlphaTestEnable = false; AlphaBlendEnable = false;
    }
}
