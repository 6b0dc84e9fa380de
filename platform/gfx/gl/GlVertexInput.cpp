/*
 * Translates Direct3D vertex layouts into GL attribute state. FvfElements expands the bits of a
 * flexible vertex format into a declaration; Bind takes a declaration, looks up a location by
 * usage and a layout by data type for each element, and records the pointers in the vertex array.
 * Elements without a location or a layout are skipped, but their bytes still count in the offsets
 * of those after them.
 */
#include "platform/gfx/gl/GlVertexInput.h"

#include <QOpenGLFunctions_3_3_Core>

namespace {

// The vertex attribute a declaration element feeds: the numbers the effect framework's program
// prelude names (ATTR_POSITION ...). -1: an element no program reads.
int AttributeLocation(uint8_t usage, uint8_t index)
{
    // Locations fill 0 to 15 without overlap: colours take 2 and 3, texture coordinates 4 to 11,
    // so TEXCOORD 3 goes to 7. Bind's 16-bit mask relies on this range.
    switch (usage) {
    case D3DDECLUSAGE_POSITION:
    case D3DDECLUSAGE_POSITIONT:
        return index == 0 ? 0 : -1;
    case D3DDECLUSAGE_NORMAL:
        return index == 0 ? 1 : -1;
    case D3DDECLUSAGE_COLOR:
        return index < 2 ? 2 + index : -1;
    case D3DDECLUSAGE_TEXCOORD:
        return index < 8 ? 4 + index : -1;
    case D3DDECLUSAGE_BLENDWEIGHT:
        return index == 0 ? 12 : -1;
    case D3DDECLUSAGE_BLENDINDICES:
        return index == 0 ? 13 : -1;
    case D3DDECLUSAGE_TANGENT:
        return index == 0 ? 14 : -1;
    case D3DDECLUSAGE_BINORMAL:
        return index == 0 ? 15 : -1;
    default:
        return -1;
    }
}

// How an element type reaches its attribute.
struct AttributeLayout
{
    uint8_t declType;
    // Either a count or GL_BGRA, which GL accepts here in place of a count of 4 and, for unsigned
    // bytes, only with normalization on.
    GLint components;
    GLenum type;
    // When set, a byte of 255 reaches the program as 1.0; otherwise as 255.0.
    bool normalized;
};

constexpr AttributeLayout kLayouts[] = {
    {D3DDECLTYPE_FLOAT1, 1, GL_FLOAT, false},
    {D3DDECLTYPE_FLOAT2, 2, GL_FLOAT, false},
    {D3DDECLTYPE_FLOAT3, 3, GL_FLOAT, false},
    {D3DDECLTYPE_FLOAT4, 4, GL_FLOAT, false},
    // A packed colour word in memory is b, g, r, a: OpenGL's BGRA order gives (r, g, b, a).
    {D3DDECLTYPE_D3DCOLOR, GL_BGRA, GL_UNSIGNED_BYTE, true},
    {D3DDECLTYPE_UBYTE4, 4, GL_UNSIGNED_BYTE, false},
    {D3DDECLTYPE_UBYTE4N, 4, GL_UNSIGNED_BYTE, true},
    {D3DDECLTYPE_SHORT2, 2, GL_SHORT, false},
    {D3DDECLTYPE_SHORT4, 4, GL_SHORT, false},
};

const AttributeLayout* LayoutOf(uint8_t declType)
{
    for (const AttributeLayout& layout : kLayouts) {
        if (layout.declType == declType)
            return &layout;
    }
    return nullptr;
}

} // namespace

std::vector<GfxVertexElement> GlVertexInput::FvfElements(uint32_t vertexFvf)
{
    std::vector<GfxVertexElement> out;
    uint16_t offset = 0;
    // Elements must be added in the order they lie in memory, as each starts where the last one
    // ended. Format 0x152 (position, normal, diffuse, one texture set) gives offsets 0, 12, 24 and
    // 28.
    auto add = [&](uint8_t type, uint8_t usage, uint8_t index) {
        out.push_back(GfxVertexElement{0, offset, type, D3DDECLMETHOD_DEFAULT, usage, index});
        offset = static_cast<uint16_t>(offset + GfxDeclTypeSize(type));
    };
    switch (vertexFvf & 0x400E) {
    case 0x2:
        add(D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_POSITION, 0);
        break;
    case 0x4:
        add(D3DDECLTYPE_FLOAT4, D3DDECLUSAGE_POSITIONT, 0);
        break;
    case 0x4002:
        add(D3DDECLTYPE_FLOAT4, D3DDECLUSAGE_POSITION, 0);
        break;
    default:
        if ((vertexFvf & 0xE) >= 0x6) {
            add(D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_POSITION, 0);
            // Steps over the blend floats that follow the position without describing them: 0x6
            // skips one float (4 bytes), 0xE five (20 bytes), so later elements still land on
            // their true offsets.
            offset = static_cast<uint16_t>(offset + 4 * (((vertexFvf & 0xE) - 0x4) / 2));
        }
        break;
    }
    if (vertexFvf & D3DFVF_NORMAL)
        add(D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_NORMAL, 0);
    // Bind has no location for the point size, but the element must be added to move the offset by
    // its 4 bytes.
    if (vertexFvf & 0x20)
        add(D3DDECLTYPE_FLOAT1, D3DDECLUSAGE_PSIZE, 0);
    if (vertexFvf & D3DFVF_DIFFUSE)
        add(D3DDECLTYPE_D3DCOLOR, D3DDECLUSAGE_COLOR, 0);
    if (vertexFvf & D3DFVF_SPECULAR)
        add(D3DDECLTYPE_D3DCOLOR, D3DDECLUSAGE_COLOR, 1);
    // The field can hold up to 15; the loop stops at 8, the number of texture coordinate
    // locations.
    const uint32_t texCount = (vertexFvf >> 8) & 0xF;
    for (uint32_t i = 0; i < texCount && i < 8; ++i) {
        static constexpr uint8_t kTexType[4] = {D3DDECLTYPE_FLOAT2, D3DDECLTYPE_FLOAT3, D3DDECLTYPE_FLOAT4,
                                                D3DDECLTYPE_FLOAT1};
        // Each set has two bits from bit 16 up, and the codes are not in order of size: 0 means
        // two floats, 1 three, 2 four and 3 one.
        add(kTexType[(vertexFvf >> (16 + 2 * i)) & 3], D3DDECLUSAGE_TEXCOORD, static_cast<uint8_t>(i));
    }
    return out;
}

bool GlVertexInput::Bind(QOpenGLFunctions_3_3_Core& f, uint32_t vertexArray, const GfxVertexElement* elements,
                         size_t count, const SourceOf& sourceOf)
{
    // Attribute pointers and enables are stored in the bound vertex array, so it is bound first;
    // it stays bound on return.
    f.glBindVertexArray(vertexArray);
    uint32_t enabled = 0;
    for (size_t i = 0; i < count; ++i) {
        const GfxVertexElement& e = elements[i];
        const int location = AttributeLocation(e.Usage, e.UsageIndex);
        const AttributeLayout* layout = LayoutOf(e.Type);
        if (location < 0 || !layout)
            continue;
        Source source;
        // Leaves the array partly set up, with the switch-off loop below not reached, so it must
        // not be drawn with after a false result.
        if (!sourceOf(e.Stream, &source) || !source.buffer)
            return false;
        // glVertexAttribPointer captures the buffer bound at that moment, so each element binds
        // its own stream's buffer first. The pointer argument is then a byte offset: a source at
        // 64 and an element at 12 give 76.
        f.glBindBuffer(GL_ARRAY_BUFFER, source.buffer);
        const auto loc = static_cast<GLuint>(location);
        f.glVertexAttribPointer(loc, layout->components, layout->type, layout->normalized ? GL_TRUE : GL_FALSE,
                                static_cast<GLsizei>(source.stride),
                                reinterpret_cast<const void*>(static_cast<uintptr_t>(source.offset + e.Offset)));
        f.glEnableVertexAttribArray(loc);
        enabled |= 1u << loc;
    }
    // Enables persist in the vertex array from earlier calls; one left on would keep fetching from
    // an old buffer.
    for (GLuint loc = 0; loc < 16; ++loc) {
        if (!(enabled & (1u << loc)))
            f.glDisableVertexAttribArray(loc);
    }
    return true;
}
