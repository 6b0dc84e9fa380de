// Height maps: their picture (clamped at the edges) times the vertex colour, over the terrain.
#include "common.fxh"

// Height-map pictures are not repeated: the edge texels continue outwards.
sampler2D ClampSampler
{
    Texture = tex0;
    AddressU = Clamp; AddressV = Clamp;
}

vertex VS
{
    layout(location = ATTR_POSITION) in vec3 Position;
    layout(location = ATTR_COLOR0) in vec4 Color;
    out vec2 uv;
    out vec4 color;
    void main()
    {
        vec4 p = vec4(Position, 1.0);
        gl_Position = WorldViewProj * p;
        uv = (WorldToUV * p).xy;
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
        vec4 t = texture(ClampSampler, uv);
        if (KeyedOut(t))
            discard;
        FragColor = t * color;
    }
}

technique Main
{
    pass P0
    {
        VertexProgram = VS;
        FragmentProgram = FS;
        ZEnable = true; ZWriteEnable = false; AlphaTestEnable = false; AlphaBlendEnable = false;
    }
}
