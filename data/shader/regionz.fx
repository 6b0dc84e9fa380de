// Regions that lay down depth: as regions, writing the depth of what they draw.
#include "common.fxh"

// The region mask: exact texels, nothing outside the mask texture.
sampler2D MaskSampler
{
    Texture = tex2;
    MinFilter = Point; MagFilter = Point; MipFilter = None;
    AddressU = Clamp; AddressV = Clamp;
}

vertex VS
{
    layout(location = ATTR_POSITION) in vec3 Position;
    layout(location = ATTR_COLOR0) in vec4 Color;
    out vec2 uv;
    out vec2 uv2;
    out vec4 color;
    void main()
    {
        vec4 p = vec4(Position, 1.0);
        gl_Position = WorldViewProj * p;
        uv = (WorldToUV * p).xy;
        uv2 = (WorldToMaskUV * p).xy;
        color = Color;
    }
}

fragment FS
{
    in vec2 uv;
    in vec2 uv2;
    in vec4 color;
    void main()
    {
        if (any(lessThan(uv2, vec2(0.0))) || any(greaterThanEqual(uv2, vec2(1.0))))
            discard;
        ivec2 size = textureSize(MaskSampler, 0);
        vec4 m = texelFetch(MaskSampler, min(ivec2(uv2 * vec2(size)), size - 1), 0);
        // The mask word (4 bits a channel, alpha highest) must be at least 0x7FFF.
        ivec4 q = ivec4(floor(m * 15.0 + 0.5));
        int word = (q.a << 12) | (q.r << 8) | (q.g << 4) | q.b;
        if (word < 0x7FFF)
            discard;
        FragColor = texture(Tex0Sampler, uv) * color;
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
