#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>

#include "platform/text/QtTextPainter.h"

class Texture;

// The extent of a text in pixels.
struct TextExtent
{
    int32_t width = 0;
    int32_t height = 0;
};

// Text that stands in the 3D view (labels, dimension lengths, edge labels) is
// drawn as textured quads: the cache turns a text in one of its two fonts into
// a texture with a transparent background and keeps up to 128 of them, so a
// label drawn every frame is painted only once. Once all slots are taken, the
// slot whose texture was used longest ago makes room for the next text.
//
// Each slot holds a reference on its texture, so the registry's idle pass
// never unloads one, and the textures are managed (a device reset needs no
// repainting). A slot's texture is registered under a name of the slot's own,
// so texts that differ only in case (the registry ignores case) never share a
// texture, and the registry holds at most one text texture per slot.
class FontCache
{
public:
    static constexpr int32_t kSlotCount = 128;
    // Texture sides: powers of two from 4 to 512.
    static constexpr int32_t kMinTextureSide = 4;
    static constexpr int32_t kMaxTextureSide = 512;
    // The font numbers.
    static constexpr int32_t kLargeFont = 0;
    static constexpr int32_t kSmallFont = 1;

    // 128 empty slots; font 0 is "Arial" at 14 points, font 1 "Arial" at 10
    // points, on screen DejaVu Sans at 19 and 13 pixels.
    FontCache();
    FontCache(const FontCache&) = delete;
    FontCache& operator=(const FontCache&) = delete;
    // Every slot lets go of its texture (the texture registry must still exist).
    ~FontCache();

    // The font of that number (the 2D drawing of the terrain and the tools
    // uses them too); numbers other than 0 and 1 give font 0.
    const TextFont& GetFont(int32_t font) const;

    // The texture that holds the text in the font at its top-left corner
    // (white on transparent black: the background's alpha is 0, the text's
    // pixels are opaque), and the text's extent in size. The texture is a
    // power of two from 4 to 512 on each side, so a longer text is cut while
    // its extent is answered whole. The cache keeps the texture; callers bind
    // it and draw a quad of the text's size. Null (size 0 x 0) when the text
    // cannot be measured (no text layer) or the font number is not 0 or 1:
    // the caller draws nothing.
    Texture* TextTexture(std::string_view text, int32_t font, TextExtent& size);

    // The slot that holds the text in the font, or -1 (tests).
    int32_t FindSlot(std::string_view text, int32_t font) const;

private:
    struct Slot
    {
        std::string text;
        int32_t font = 0;
        Texture* texture = nullptr; // counted
        int32_t textWidth = 0;
        int32_t textHeight = 0;
    };
    using Key = std::pair<std::string, int32_t>;

    // The first free slot, else the one whose texture was used longest ago
    // (the first such), its text forgotten.
    int32_t ChooseSlot();
    // Paints the text white on black into level 0 and makes the black
    // transparent.
    void Paint(Texture& texture, const std::string& text, int32_t font, int32_t width, int32_t height);

    std::array<Slot, kSlotCount> textSlots;
    std::array<TextFont, 2> fonts;
    // Ordered by the text's bytes (case counts), then the font number.
    std::map<Key, int32_t, std::less<>> index;
};
