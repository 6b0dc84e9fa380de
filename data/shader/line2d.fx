// Overlay lines: the vertex colour, over everything (no depth).
#include "common.fxh"

vertex VS
{
    layout(location = ATTR_POSITION) in vec3 Position;
    layout(location = ATTR_COLOR0) in vec4 Color;
    out vec4 color;
    void main()
    {
        gl_Position = WorldViewProj * vec4(Position, 1.0);
        color = Color;
    }
}

fragment FS
{
    in vec4 color;
    void main()
    {
        FragColor = color;
    }
}

technique Main
{
    pass P0
    {
        VertexProgram = VS;
        FragmentProgram = FS;
        ZEnable = false; ZWriteEnable = false; AlphaTestEnable = false; AlphaBlendEnable = false;
    }
}
