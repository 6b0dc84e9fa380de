/*
 * Draws overlay text by painting each line once into a picture with premultiplied colours and
 * keeping the recent lines in a list, latest used first. DrawText gets its line from PaintedLine,
 * then CanDraw picks one of two paths: a textured quad drawn through the effect, or, when the
 * effect could not be set up, a blend by the CPU into the locked render target. Both paths start
 * from the same picture and blend it "source over".
 */
#include "engine/text/GlyphScreenFont.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string_view>

#include "platform/gfx/PixelConvert.h"
#include "platform/gfx/effect/GfxEffect.h"

namespace {

// The line as a screen quad: its texture's texels one to one on the target's
// pixels, blended "source over" with the colours premultiplied.
constexpr std::string_view kGlyphEffect = R"(
texture GlyphTexture;

sampler2D GlyphSampler
{
    Texture = GlyphTexture;
    MinFilter = Point; MagFilter = Point; MipFilter = None;
    AddressU = Clamp; AddressV = Clamp;
}

vertex GlyphVS
{
    layout(location = ATTR_POSITION) in vec4 Position;
    layout(location = ATTR_TEXCOORD0) in vec2 Uv;
    out vec2 uv;
    void main()
    {
        gl_Position = ScreenToClip(Position);
        uv = Uv;
    }
}

fragment GlyphFS
{
    in vec2 uv;
    void main()
    {
        FragColor = texture(GlyphSampler, uv);
    }
}

technique Main
{
    pass P0
    {
        VertexProgram = GlyphVS;
        FragmentProgram = GlyphFS;
        ZEnable = false; ZWriteEnable = false; AlphaTestEnable = false; StencilEnable = false;
        ScissorTestEnable = false; CullMode = None; FillMode = Solid;
        ColorWriteEnable = Red | Green | Blue | Alpha;
        AlphaBlendEnable = true; BlendOp = Add; SrcBlend = One; DestBlend = InvSrcAlpha;
        SeparateAlphaBlendEnable = false;
    }
}
)";

// Must match kQuadElements: four position floats at offset 0 and two texture coordinates at offset
// 16. Its size of 24 bytes is the stride DrawQuad passes.
struct QuadVertex
{
    float x, y, z, rhw;
    float u, v;
};

constexpr GfxVertexElement kQuadElements[] = {
    {0, 0, D3DDECLTYPE_FLOAT4, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITIONT, 0},
    {0, 16, D3DDECLTYPE_FLOAT2, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 0},
    D3DDECL_END,
};

// 100 gives 128, 64 stays 64 and 0 gives 1. The size must not exceed 2^31, the largest power of
// two that fits.
uint32_t PowerOfTwoAtLeast(uint32_t size)
{
    uint32_t side = 1;
    while (side < size)
        side *= 2;
    return side;
}

// dst = src + dst x (255 - src alpha) / 255, channel by channel, rounded.
uint32_t SourceOver(uint32_t source, uint32_t destination)
{
    // Adding 127 before the division rounds to nearest. Source 0x80808080 over 0xFF000000 has keep
    // = 127: each colour is 128 + 0, and alpha is 128 + 127 = 255, so the result is 0xFF808080.
    // The limit of 255 catches a source whose colour exceeds its alpha.
    const uint32_t keep = 255 - (source >> 24);
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const uint32_t s = (source >> shift) & 0xFFu;
        const uint32_t d = (destination >> shift) & 0xFFu;
        out |= std::min(255u, s + (d * keep + 127) / 255) << shift;
    }
    return out;
}

// The pixel size of the font asked for: a positive height is the cell height
// (ascent plus descent), a negative one the character height; 0 picks the
// layer's usual 13-pixel line.
int32_t PixelSizeOf(const ScreenFontDesc& desc, const std::string& family)
{
    // A height of -16 gives 16 pixels directly, without asking the text layer.
    if (desc.height < 0)
        return -desc.height;
    const int32_t lineHeight = desc.height == 0 ? 13 : desc.height;
    return QtTextPainter::PixelSizeForLineHeight(family, desc.weight, lineHeight);
}

} // namespace

// Holds a reference on the device until the destructor. The pixel size is not worked out here but
// by PaintedLine, when the first line is painted.
GlyphScreenFont::GlyphScreenFont(GfxDevice* fontDevice, const ScreenFontDesc& desc) : device(fontDevice)
{
    if (device)
        device->AddRef();
    font.family = QtTextPainter::FamilyFor(desc.face);
    font.weight = desc.weight;
    requested = desc;
}

GlyphScreenFont::~GlyphScreenFont()
{
    // The lines' textures, the declaration and the effect come from the device, so they go before
    // its reference does. Left to the members' own destructors, textures and declaration would be
    // released after it.
    lines.clear();
    declaration.Reset();
    if (effect)
        effect->Release();
    if (device)
        device->Release();
}

GfxResult GlyphScreenFontFactory::CreateFont(GfxDevice* device, const ScreenFontDesc& desc,
                                             std::unique_ptr<ScreenFont>* font)
{
    *font = std::make_unique<GlyphScreenFont>(device, desc);
    // A null device is accepted here too; DrawText on such a font answers D3DERR_INVALIDCALL.
    return D3D_OK;
}

// Finds the line or paints it, and leaves it at the front of the list. A hit is moved by splice,
// which relinks the node without copying its picture or texture. A new line may push the least
// recently used one off the back, so the returned reference is meant for use before the next call.
GlyphScreenFont::Line& GlyphScreenFont::PaintedLine(const char* text, GfxColor color)
{
    for (auto kept = lines.begin(); kept != lines.end(); ++kept) {
        // The colour belongs to the key because it is painted into the picture.
        if (kept->color == color && kept->text == text) {
            lines.splice(lines.begin(), lines, kept);
            return lines.front();
        }
    }
    if (font.pixelSize <= 0)
        font.pixelSize = PixelSizeOf(requested, font.family);
    Line line;
    line.text = text;
    line.color = color;
    int32_t width = 0;
    int32_t height = 0;
    // A text that cannot be measured is still kept, with an empty picture: DrawText then draws
    // nothing, and the text is not measured again while it stays in the list.
    if (QtTextPainter::Measure(font, line.text, width, height) && width > 0 && height > 0) {
        line.picture = Image32(static_cast<uint32_t>(width), static_cast<uint32_t>(height), 0);
        QtTextPainter::Draw(font, line.text, line.picture, 0, 0, color, TextTarget::Premultiplied);
    }
    lines.push_front(std::move(line));
    if (lines.size() > kKeptLines)
        lines.pop_back();
    return lines.front();
}

GfxResult GlyphScreenFont::DrawText(const char* text, int32_t x, int32_t y, GfxColor color)
{
    if (!device || !text)
        return D3DERR_INVALIDCALL;
    if (!*text)
        return D3D_OK;
    Line& line = PaintedLine(text, color);
    if (line.picture.IsEmpty())
        return D3D_OK;
    if (CanDraw())
        return DrawQuad(line, x, y);

    GfxRef<GfxSurface> target;
    GfxResult result = device->GetRenderTarget(0, target.Put());
    if (GfxFailed(result))
        return result;
    GfxSurfaceDesc desc;
    result = target->GetDesc(&desc);
    if (GfxFailed(result))
        return result;
    return BlendIntoTarget(line, target.Get(), desc, x, y);
}

GfxResult GlyphScreenFont::BlendIntoTarget(const Line& line, GfxSurface* target, const GfxSurfaceDesc& desc, int32_t x,
                                           int32_t y)
{
    // A target that cannot be reached gets no overlay line; that is no reason
    // to end the program.
    if (!PixelConvert::CanRead(desc.Format) || !PixelConvert::CanWrite(desc.Format))
        return D3D_OK;
    // The part of the line on the target.
    const int64_t left = std::max<int64_t>(x, 0);
    const int64_t top = std::max<int64_t>(y, 0);
    // The sums are made in 64 bits so that an x or y near the int32_t limit cannot overflow.
    const int64_t right = std::min<int64_t>(int64_t{x} + line.picture.Width(), desc.Width);
    const int64_t bottom = std::min<int64_t>(int64_t{y} + line.picture.Height(), desc.Height);
    if (left >= right || top >= bottom)
        return D3D_OK;
    const GfxRect area{static_cast<int32_t>(left), static_cast<int32_t>(top), static_cast<int32_t>(right),
                       static_cast<int32_t>(bottom)};
    GfxLockedRect locked;
    if (GfxFailed(target->LockRect(&locked, &area, 0)))
        return D3D_OK;
    const uint32_t bytesPerPixel = GfxFormatBitsPerPixel(desc.Format) / 8;
    for (int64_t row = top; row < bottom; ++row) {
        // The locked bits begin at the area's top-left corner, not the target's, hence the offset
        // from top and none for left.
        auto* pixel = static_cast<uint8_t*>(locked.pBits) + (row - top) * locked.Pitch;
        // Skips the part of the picture cut off at the top and left: with x = -5, left is 0 and
        // reading starts at texel 5 of the row.
        const uint32_t* source = line.picture.Row(static_cast<uint32_t>(row - y)) + (left - x);
        for (int64_t column = left; column < right; ++column, ++source, pixel += bytesPerPixel) {
            // A fully transparent texel would leave the target's pixel unchanged, so both the read
            // and the write are saved.
            if (*source == 0)
                continue;
            PixelConvert::WritePixel(desc.Format, SourceOver(*source, PixelConvert::ReadPixel(desc.Format, pixel)),
                                     pixel);
        }
    }
    return target->UnlockRect();
}

// Sets up the effect at the first call and remembers the outcome. The flag is set before the
// attempt, so after a failure later lines go straight to the CPU path instead of compiling again.
bool GlyphScreenFont::CanDraw()
{
    if (!effectTried) {
        effectTried = true;
        std::string errors;
        GfxEffect* made = nullptr;
        if (GfxSucceeded(GfxEffect::Create(device, kGlyphEffect.data(), kGlyphEffect.size(), "overlay-font.fx", nullptr,
                                           0, nullptr, &made, &errors))) {
            GfxEffectHandle technique = kNoEffectHandle;
            if (GfxSucceeded(made->FindNextValidTechnique(kNoEffectHandle, &technique)) &&
                technique != kNoEffectHandle && GfxSucceeded(made->SetTechnique(technique)) &&
                GfxSucceeded(device->CreateVertexDeclaration(kQuadElements, declaration.Put()))) {
                // The effect is kept only when the technique and the vertex declaration are ready
                // as well. Clearing made hands over its reference; otherwise the release below
                // would drop it.
                effect = made;
                made = nullptr;
            }
        }
        if (made)
            made->Release();
    }
    return effect != nullptr;
}

GfxResult GlyphScreenFont::DrawQuad(Line& line, int32_t x, int32_t y)
{
    const uint32_t width = line.picture.Width();
    const uint32_t height = line.picture.Height();
    // The texture is made at the line's first quad and reused from then on. The position is not
    // part of it, so a line that moves needs no new texture.
    if (!line.texture) {
        line.textureWidth = PowerOfTwoAtLeast(width);
        line.textureHeight = PowerOfTwoAtLeast(height);
        GfxResult result = device->CreateTexture(line.textureWidth, line.textureHeight, 1, 0, D3DFMT_A8R8G8B8,
                                                 D3DPOOL_MANAGED, line.texture.Put());
        if (GfxFailed(result))
            return result;
        GfxLockedRect locked;
        result = line.texture->LockRect(0, &locked, nullptr, 0);
        if (GfxFailed(result)) {
            // Dropped so that the next call tries again instead of drawing a texture that was
            // never filled.
            line.texture.Reset();
            return result;
        }
        for (uint32_t row = 0; row < line.textureHeight; ++row) {
            auto* bits = static_cast<uint8_t*>(locked.pBits) + static_cast<size_t>(row) * locked.Pitch;
            // Locked memory has no defined content, so texels outside the picture are cleared to
            // transparent. A 100 x 13 picture in a 128 x 16 texture leaves 28 columns and 3 rows
            // of these.
            std::memset(bits, 0, static_cast<size_t>(line.textureWidth) * 4);
            if (row < height)
                std::memcpy(bits, line.picture.Row(row), static_cast<size_t>(width) * 4);
        }
        line.texture->UnlockRect(0);
    }

    // Pre-transformed corners on the pixels' edges, so texel (i, j) covers
    // pixel (x + i, y + j).
    const float left = static_cast<float>(x) - 0.5f;
    const float top = static_cast<float>(y) - 0.5f;
    const float right = left + static_cast<float>(width);
    const float bottom = top + static_cast<float>(height);
    // The quad shows just the picture's share of the texture: 100 of 128 texels gives u = 0.78125,
    // and 13 of 16 gives v = 0.8125.
    const float u = static_cast<float>(width) / static_cast<float>(line.textureWidth);
    const float v = static_cast<float>(height) / static_cast<float>(line.textureHeight);
    // In strip order, the top-right and bottom-left corners are shared by the two triangles.
    const QuadVertex quad[4] = {
        {left, top, 0.0f, 1.0f, 0.0f, 0.0f},
        {right, top, 0.0f, 1.0f, u, 0.0f},
        {left, bottom, 0.0f, 1.0f, 0.0f, v},
        {right, bottom, 0.0f, 1.0f, u, v},
    };

    // The device's vertex layout is put back afterwards; Begin saves the
    // states, textures and programs the pass sets and End restores them.
    GfxRef<GfxVertexDeclaration> previous;
    device->GetVertexDeclaration(previous.Put());
    GfxResult result =
        effect->SetTexture(effect->GetParameterByName(kNoEffectHandle, "GlyphTexture"), line.texture.Get());
    uint32_t passes = 0;
    if (GfxSucceeded(result))
        result = effect->Begin(&passes, 0);
    if (GfxSucceeded(result)) {
        result = effect->BeginPass(0);
        if (GfxSucceeded(result)) {
            result = device->SetVertexDeclaration(declaration.Get());
            if (GfxSucceeded(result))
                result = device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(QuadVertex));
            // Runs even when the draw failed, as does End below, so that each begun call is closed
            // and the saved states come back; result keeps the error.
            effect->EndPass();
        }
        effect->End();
    }
    // The effect serves all lines of this font, and this line may leave the list, taking its
    // texture with it, before the next draw.
    effect->SetTexture(effect->GetParameterByName(kNoEffectHandle, "GlyphTexture"), nullptr);
    device->SetVertexDeclaration(previous.Get());
    return result;
}
