// A textured model with a shared transform.
shared float4x4 WorldViewProj;
shared texture tex0;
float4 Tint = {1, 1, 1, 1};
sampler2D Diffuse { Texture = <tex0>; MinFilter = Linear; MagFilter = Linear; MipFilter = Linear; AddressU = Wrap; }
vertex ModelVS
{
    layout(location = ATTR_POSITION) in vec3 Position;
    layout(location = ATTR_TEXCOORD0) in vec2 Uv;
    out vec2 uv;
    void main() { gl_Position = WorldViewProj * vec4(Position, 1.0); uv = Uv; }
}
fragment ModelFS
{
    in vec2 uv;
    void main() { FragColor = texture(Diffuse, uv) * Tint; }
}
technique Main
{
    pass P0
    {
        VertexProgram = ModelVS; FragmentProgram = ModelFS;
        ZEnable = true; ZFunc = LessEqual; CullMode = CCW;
        AlphaBlendEnable = true; SrcBlend = SrcAlpha; DestBlend = InvSrcAlpha; ColorWriteEnable = Red | Green | Blue;
    }
}
