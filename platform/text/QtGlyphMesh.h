#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Flat glyph meshes of a line of text: the outlines of the glyphs as Qt's font engine gives them (curves flattened),
// filled by the GLU tessellator with the non-zero winding rule, so that the holes of "O", "B" or "8" stay open and
// overlapping contours of a glyph fill once. The triangles lie in the plane z = 0 with x along the reading
// direction and y up, the base line at y = 0; each triangle is wound clockwise seen from -z, the side the glyphs read
// correctly from, as front faces are wound on the program's devices.
//
// Fonts need the Qt GUI application object: without one (or away from its thread) nothing is made.

struct GlyphFont
{
    std::string family;
    bool bold = false;
    bool italic = false;
    // The em size the outlines are taken at, in mesh units.
    float pixelSize = 128.0f;
};

struct GlyphMesh
{
    // x, y pairs.
    std::vector<float> positions;
    // Three per triangle.
    std::vector<uint32_t> indices;

    int VertexCount() const { return static_cast<int>(positions.size() / 2); }
};

// The font's line height and external leading at the font's size (false without the GUI application).
bool GlyphFontMetrics(const GlyphFont& font, float& height, float& leading);

// The mesh of the text (UTF-8) in the font. False when it cannot be made: no GUI application, no outline at all, or
// the tessellator refused it. A text whose mesh would need more than maxVertices vertices stops there and answers
// false with tooMany set.
bool BuildGlyphMesh(std::string_view text, const GlyphFont& font, size_t maxVertices, GlyphMesh& out, bool& tooMany);
