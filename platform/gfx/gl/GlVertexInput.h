#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/gfx/GfxTypes.h"

class QOpenGLFunctions_3_3_Core;

// Feeds the elements of a vertex declaration (or the declaration a flexible vertex format stands
// for) to the vertex attributes the effect framework's programs read (ATTR_POSITION ...).
class GlVertexInput
{
public:
    // Where a stream's vertices are: the GL buffer, the byte offset of vertex 0 and the stride.
    struct Source
    {
        uint32_t buffer = 0;
        uint32_t offset = 0;
        uint32_t stride = 0;
    };
    // The source of a stream; false when the stream has none.
    using SourceOf = std::function<bool(uint32_t stream, Source* source)>;

    // The declaration a flexible vertex format stands for (without the terminator).
    static std::vector<GfxVertexElement> FvfElements(uint32_t vertexFvf);
    // Binds the vertex array and points its attributes at the sources; attributes no element
    // feeds are switched off. False when an element's stream has no source.
    static bool Bind(QOpenGLFunctions_3_3_Core& f, uint32_t vertexArray, const GfxVertexElement* elements, size_t count,
                     const SourceOf& sourceOf);
};
