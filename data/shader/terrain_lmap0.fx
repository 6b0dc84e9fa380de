// Terrain under a lightmap, first pass: the ground texture under its detail picture (as the terrain's own effect
// has them), laying down the depth.
#include "common.fxh"

sampler2D DetailSampler
{
    Texture = tex2;
    AddressU = Wrap; AddressV = Wrap;
}

vertex VS
{
    layout(location = ATTR_POSITION) in vec3 Position;
    out vec2 uv;
    out vec2 detailUv;
    void main()
    {
        vec4 p = vec4(Position, 1.0);
        gl_Position = WorldViewProj * p;
        uv = (WorldToUV * p).xy;
        detailUv = (WorldToDetailUV * p).xy;
    }
}

fragment FS
{
    in vec2 uv;
    in vec2 detailUv;
    void main()
    {
        vec4 detail = texture(DetailSampler, detailUv);
        vec3 structure = mix(detail.rgb * 2.0, vec3(1.0), detail.a);
        vec4 ground = texture(Tex0Sampler, uv);
        FragColor = vec4(ground.rgb * structure, ground.a);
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
