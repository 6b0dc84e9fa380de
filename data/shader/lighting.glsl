// Vertex lighting shared by the model effects. "LightDir" is the direction
// the light travels, in camera space; the light falls on a surface with
// max(0, n . -LightDir).

// Lit colour: diffuse light x the light's incidence plus ambient, capped at
// 1, times the material colour (white for a textured material), so a plain
// coloured part keeps its colour in the shade as on the software device;
// alpha is the material's.
vec4 LitColor(vec3 normal)
{
    vec3 n = (WorldView * vec4(normal, 0.0)).xyz;
    float len = length(n);
    if (len > 0.000001)
        n /= len;
    float d = dot(n, -LightDir);
    vec3 c = min(LightAmbient.rgb, vec3(1.0));
    if (d > 0.0)
        c = min(LightDiffuse.rgb * d + LightAmbient.rgb, vec3(1.0));
    return vec4(c * DiffuseColor.rgb, DiffuseColor.a);
}

// Lit colour of surfaces that face the viewer whatever their normal.
vec4 ConstantColor()
{
    return vec4(min(LightDiffuse.rgb * DiffuseColor.rgb + LightAmbient.rgb, vec3(1.0)), DiffuseColor.a);
}
