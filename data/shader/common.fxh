// The parameters every effect shares through the effect pool (the device
// sets them once on the pool effect), and the samplers over them. Filtering
// follows the device's sampler states unless an effect says otherwise.

shared texture tex0;
shared texture tex1;
shared texture tex2;
shared texture tex3;
shared texture emap;
shared float WaterAlpha;
shared float3 LightDir;
shared float4 LightAmbient;
shared float4 LightDiffuse;
shared float3 EyePos;
shared float4x4 World;
shared float4x4 View;
shared float4x4 WorldView;
shared float4x4 WorldViewProj;
shared float4x4 Projection;
shared float4x4 WorldToUV;
shared float4x4 WorldToMaskUV;
shared float4x4 WorldToDetailUV;
shared float4x4 WorldToLMapUV;
shared float4 DiffuseColor = {1, 1, 1, 1};
shared float SimTime;
shared float2 NearDetailScale;
shared float2 FarDetailScale;
shared float2 TerrainFarDetailScale;

sampler2D Tex0Sampler
{
    Texture = tex0;
    AddressU = Wrap; AddressV = Wrap;
}
sampler2D Tex1Sampler
{
    Texture = tex1;
    AddressU = Wrap; AddressV = Wrap;
}
