#pragma once

#include <cstdint>

// One connected part of a mesh prepared for a lightmap: it runs from its first
// triangle and first vertex to the next part's (the last part to the mesh's
// counts). Each part becomes one chart of the lightmap sheet; the wrap flags
// say that its texture coordinates run round in u or in v.
struct MeshPart
{
    uint16_t FirstTriangle = 0;
    uint16_t FirstVertex = 0;
    uint8_t WrapU = 0;
    uint8_t WrapV = 0;

    bool operator==(const MeshPart&) const = default;
};

static_assert(sizeof(MeshPart) == 6);
