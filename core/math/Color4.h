#pragma once

#include <cstdint>

// Four floats r, g, b, a (nominally 0 to 1). The packed form is one 32-bit ARGB word:
// alpha in bits 24-31, red 16-23, green 8-15, blue 0-7.
struct Color4
{
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    float a = 0.0f;

    constexpr Color4() = default;
    constexpr Color4(float pr, float pg, float pb, float pa) : r(pr), g(pg), b(pb), a(pa) {}
    // Unpacks an ARGB word: each channel byte times the float 1/255.
    explicit constexpr Color4(uint32_t packed)
        : r(static_cast<float>((packed >> 16) & 0xFFu) * kByteScale),
          g(static_cast<float>((packed >> 8) & 0xFFu) * kByteScale), b(static_cast<float>(packed & 0xFFu) * kByteScale),
          a(static_cast<float>((packed >> 24) & 0xFFu) * kByteScale)
    {
    }

    constexpr bool operator==(const Color4&) const = default;

    // Packs to ARGB: each component times 255, truncated, limited to 0..255.
    constexpr uint32_t Float4ToColor() const
    {
        return (ToByte(a) << 24) | (ToByte(r) << 16) | (ToByte(g) << 8) | ToByte(b);
    }

private:
    static constexpr float kByteScale = 1.0f / 255.0f;

    static constexpr uint32_t ToByte(float c)
    {
        const float v = c * 255.0f;
        // Negative and NaN components give 0; 1.0 and above give 255.
        if (!(v > 0.0f))
            return 0;
        if (v >= 255.0f)
            return 255;
        return static_cast<uint32_t>(v);
    }
};

// Perceived brightness: 0.3 r + 0.59 g + 0.11 b.
constexpr float Luminance(const Color4& c)
{
    return 0.3f * c.r + 0.59f * c.g + 0.11f * c.b;
}
