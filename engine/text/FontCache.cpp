/*
 * Turns a text and a font number into a painted texture, held in a fixed array of slots with a map
 * from text and font to slot number. TextTexture asks the map first; on a miss it measures the
 * text, gets a slot from ChooseSlot, sizes the slot's texture and lets Paint fill it. Map and
 * slots must agree, so the key of an evicted text leaves the map before its slot is overwritten.
 */
#include "engine/text/FontCache.h"

#include <algorithm>
#include <cstring>

#include "core/base/FrameClock.h"
#include "core/io/ResourceRegistry.h"
#include "core/math/MathUtil.h"
#include "engine/resources/Resources.h"
#include "engine/resources/Texture.h"
#include "platform/gfx/Image32.h"

namespace {

TextFont PointFont(const char* face, int32_t points)
{
    return TextFont{QtTextPainter::FamilyFor(face), QtTextPainter::PixelsForPoints(points), 400};
}

// The registry name of a slot's texture.
std::string SlotTextureName(int32_t slot)
{
    return "__text__#" + std::to_string(slot);
}

} // namespace

FontCache::FontCache() : fonts{PointFont("Arial", 14), PointFont("Arial", 10)} {}

FontCache::~FontCache()
{
    index.clear();
    for (Slot& slot : textSlots) {
        AssignResource(slot.texture, static_cast<Texture*>(nullptr));
        slot.text.clear();
    }
}

const TextFont& FontCache::GetFont(int32_t font) const
{
    return fonts[font == kSmallFont ? 1 : 0];
}

int32_t FontCache::FindSlot(std::string_view text, int32_t font) const
{
    const auto found = index.find(Key(std::string(text), font));
    return found == index.end() ? -1 : found->second;
}

Texture* FontCache::TextTexture(std::string_view text, int32_t font, TextExtent& size)
{
    size = TextExtent{};
    // The number indexes the fonts array below, so others are refused here, while GetFont falls
    // back to font 0.
    if (font != kLargeFont && font != kSmallFont)
        return nullptr;
    Key key(std::string(text), font);
    if (const auto found = index.find(key); found != index.end()) {
        Slot& slot = textSlots[static_cast<size_t>(found->second)];
        // Marks the texture as used, so that ChooseSlot does not take a label that is still being
        // drawn for the oldest.
        slot.texture->Use();
        size = TextExtent{slot.textWidth, slot.textHeight};
        return slot.texture;
    }

    // Measured before a slot is chosen: a text that cannot be measured
    // changes nothing.
    int32_t width = 0;
    int32_t height = 0;
    if (!QtTextPainter::Measure(fonts[static_cast<size_t>(font)], text, width, height))
        return nullptr;
    // A text of 70 x 19 pixels gets a 128 x 32 texture; one 600 pixels wide gets 512, while size
    // still reports 600.
    const int32_t textureWidth = NextPowerOfTwo(width, kMinTextureSide, kMaxTextureSide);
    const int32_t textureHeight = NextPowerOfTwo(height, kMinTextureSide, kMaxTextureSide);

    const int32_t slotNumber = ChooseSlot();
    Slot& slot = textSlots[static_cast<size_t>(slotNumber)];
    slot.text = key.first;
    slot.font = font;
    slot.textWidth = width;
    slot.textHeight = height;
    const std::string name = SlotTextureName(slotNumber);
    ResourceRegistry* registry = Resources::Get().GetRegistry(Resources::RegistryKind::Textures);
    // A8R8G8B8 with its mip levels: the text is drawn at every size.
    if (auto* registered = static_cast<Texture*>(registry->Find(name))) {
        // A reused slot finds its texture still registered under the slot's name, so that object
        // is created anew at the new size.
        AssignResource(slot.texture, registered);
        slot.texture->Create(static_cast<uint32_t>(textureWidth), static_cast<uint32_t>(textureHeight), 0,
                             D3DFMT_A8R8G8B8);
    } else {
        AssignResource(slot.texture,
                       Resources::CreateTexture(name, static_cast<uint32_t>(textureWidth),
                                                static_cast<uint32_t>(textureHeight), 0, D3DFMT_A8R8G8B8));
    }
    Paint(*slot.texture, slot.text, font, textureWidth, textureHeight);

    index.emplace(std::move(key), slotNumber);
    size = TextExtent{width, height};
    return slot.texture;
}

int32_t FontCache::ChooseSlot()
{
    const uint32_t now = FrameClock::GetFrameStartTime();
    int32_t chosen = -1;
    uint32_t oldestAge = 0;
    for (int32_t i = 0; i < kSlotCount; ++i) {
        const Slot& slot = textSlots[static_cast<size_t>(i)];
        // A slot without a texture holds no text yet, so there is no map entry to erase.
        if (!slot.texture)
            return i;
        // Ages by the wrapping difference, so the order holds across the
        // clock's wrap.
        const uint32_t age = now - slot.texture->lastUse;
        // The strict comparison keeps the first slot among equal ages. With now = 5 and a last use
        // of 0xFFFFFFFB, the age is 10.
        if (chosen < 0 || age > oldestAge) {
            chosen = i;
            oldestAge = age;
        }
    }
    Slot& evicted = textSlots[static_cast<size_t>(chosen)];
    index.erase(Key(evicted.text, evicted.font));
    return chosen;
}

void FontCache::Paint(Texture& texture, const std::string& text, int32_t font, int32_t width, int32_t height)
{
    Image32 picture(static_cast<uint32_t>(width), static_cast<uint32_t>(height), 0xFF000000u);
    QtTextPainter::Draw(fonts[static_cast<size_t>(font)], text, picture, 0, 0, 0xFFFFFFFFu, TextTarget::Opaque);
    // The background and any pure black pixel become transparent; the text's
    // grey edge pixels stay opaque.
    for (size_t i = 0; i < picture.PixelCount(); ++i) {
        // The mask leaves out alpha, since the background is opaque black: 0xFF000000 becomes 0,
        // while 0xFF010101 stays as it is.
        uint32_t& pixel = picture.Bits()[i];
        if ((pixel & 0xFFFFFFu) == 0)
            pixel = 0;
    }
    {
        // The block ends the lock before the mip levels are built from level 0.
        TextureLock lock(texture, 0, 0);
        auto* bits = static_cast<uint8_t*>(lock.Bits());
        if (bits) {
            // Copied row by row because the texture's pitch may be larger than the picture's row.
            for (uint32_t y = 0; y < picture.Height(); ++y)
                std::memcpy(bits + static_cast<size_t>(y) * lock.Pitch(), picture.Row(y), picture.Width() * 4);
        }
    }
    texture.BuildMipmaps(ImageFilter::Linear);
    texture.DetectTransparency();
}
