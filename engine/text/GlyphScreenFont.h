#pragma once

#include <cstdint>
#include <list>
#include <string>

#include "engine/device/ScreenFont.h"
#include "platform/gfx/Gfx.h"
#include "platform/gfx/Image32.h"
#include "platform/text/QtTextPainter.h"

class GfxEffect;

// The device's overlay font over the text layer: each line is painted by the
// text layer (anti-aliased glyphs in the line's colour on a transparent
// picture) and blended over the device's render target where it stands.
//
// The render target is reached the way the device offers it: a target that
// can be locked (the software device's back buffer, in system memory) gets
// the line blended into its pixels; on a device that runs programs (the
// hardware device) the line is a texture drawn as a screen quad with the same
// blend ("source over", the colour premultiplied by its alpha), its texels
// one to one on the target's pixels. Both put the same pixels on the screen.
//
// Fonts are asked for by their cell height (a positive height, ascent plus
// descent) or by their character height (a negative one); every designed
// face is drawn in DejaVu Sans. The last few lines painted are kept, so an
// overlay line shown every frame is painted once.
class GlyphScreenFont : public ScreenFont
{
public:
    // Lines kept painted.
    static constexpr size_t kKeptLines = 16;

    GlyphScreenFont(GfxDevice* device, const ScreenFontDesc& desc);
    ~GlyphScreenFont() override;

    GfxResult DrawText(const char* text, int32_t x, int32_t y, GfxColor color) override;

    const TextFont& GetTextFont() const { return font; }

private:
    struct Line
    {
        std::string text;
        GfxColor color = 0;
        // Premultiplied colours; empty for a line without pixels.
        Image32 picture;
        // The picture as a texture (drawing devices only), made on first use.
        GfxRef<GfxTexture> texture;
        uint32_t textureWidth = 0;
        uint32_t textureHeight = 0;
    };

    Line& PaintedLine(const char* text, GfxColor color);
    GfxResult BlendIntoTarget(const Line& line, GfxSurface* target, const GfxSurfaceDesc& desc, int32_t x, int32_t y);
    // Whether the device draws with programs (the effect compiled and valid).
    bool CanDraw();
    GfxResult DrawQuad(Line& line, int32_t x, int32_t y);

    GfxDevice* device; // counted
    ScreenFontDesc requested;
    // Its pixel size is found on the first line painted.
    TextFont font;
    std::list<Line> lines;       // most recently drawn first
    GfxEffect* effect = nullptr; // counted
    bool effectTried = false;
    GfxRef<GfxVertexDeclaration> declaration;
};

// The factory to install (ScreenFontFactory): fonts over the text layer. While
// no text can be drawn (no GUI application) a font draws nothing and every
// call succeeds.
class GlyphScreenFontFactory : public ScreenFontFactory
{
public:
    GfxResult CreateFont(GfxDevice* device, const ScreenFontDesc& desc, std::unique_ptr<ScreenFont>* font) override;
};
