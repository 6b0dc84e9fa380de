#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/gfx/GfxResourceBase.h"

// The vertex declarations of every backend: the checked elements (terminator included) and, per
// stream, how many bytes of a vertex the elements read.
class GfxDeclaration final : public GfxResourceBase<GfxVertexDeclaration>
{
public:
    static constexpr uint32_t kStreams = 16;

    // A declaration of the elements up to their terminator; D3DERR_INVALIDCALL (and null) for
    // elements without a terminator among the first kGfxMaxVertexElements, of an unknown type,
    // method or usage, at an offset not a multiple of 4, naming a stream beyond the 16, using a
    // usage and index twice, or none at all.
    static GfxResult Create(std::shared_ptr<GfxDeviceCore> deviceCore, const GfxVertexElement* elements,
                            GfxVertexDeclaration** declaration);

    // elements null: only the count (terminator included) is written.
    GfxResult GetDeclaration(GfxVertexElement* elements, uint32_t* count) override;

    const std::vector<GfxVertexElement>& Elements() const { return elements; }
    // The end of the stream's last element in a vertex; 0 when the stream is not read.
    uint32_t StreamEnd(uint32_t stream) const { return stream < kStreams ? streamEnd[stream] : 0; }

private:
    explicit GfxDeclaration(std::shared_ptr<GfxDeviceCore> deviceCore);

    std::vector<GfxVertexElement> elements;
    std::array<uint32_t, kStreams> streamEnd{};
};
