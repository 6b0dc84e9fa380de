// Terrain: the ground texture (one picture over 1200 units) under its detail picture (one over 72 units), times
// the vertex colour. The detail's mip levels carry its strength in alpha: 0 at full resolution, near the eye, where
// the detail's grey (128 neutral) modulates the ground twice over; 1 at the smallest levels, far away, where the
// ground shows as it is.
#include "common.fxh"

sampler2D DetailSampler
{
    Texture = tex2;
    AddressU = Wrap; AddressV = Wrap;
}

vertex VS
{
    layout(location = ATTR_POSITION) in vec3 Position;
    layout(location = ATTR_COLOR0) in vec4 Color;
    out vec2 uv;
    out vec2 detailUv;
    out vec4 color;
    void main()
    {
        vec4 p = vec4(Position, 1.0);
        gl_Position = WorldViewProj * p;
        uv = (WorldToUV * p).xy;
        detailUv = (WorldToDetailUV * p).xy;
        color = Color;
    }
}

fragment FS
{
    in vec2 uv;
    in vec2 detailUv;
    in vec4 color;
    void main()
    {
        vec4 detail = texture(DetailSampler, detailUv);
        vec3 structure = mix(detail.rgb * 2.0, vec3(1.0), detail.a);
        vec4 ground = texture(Tex0Sampler, uv);
        FragColor = vec4(ground.rgb * structure, ground.a) * color;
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
