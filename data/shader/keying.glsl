// Colour-keyed texels: a texel is drawn when, read as an ARGB word, it is at
// least 0x7FFFFFFF (alpha of 128 and more, or exactly white at alpha 127).
bool KeyedOut(vec4 t)
{
    float a = floor(t.a * 255.0 + 0.5);
    if (a >= 128.0)
        return false;
    return !(a == 127.0 && all(greaterThanEqual(t.rgb, vec3(254.5 / 255.0))));
}
