/*
 * Turns a caller's element array into a checked declaration. Create copies elements until the
 * terminator, keeps the furthest byte read per stream, and hands the object over only if the whole
 * list passed.
 */
#include "platform/gfx/GfxDeclaration.h"

#include <algorithm>

GfxDeclaration::GfxDeclaration(std::shared_ptr<GfxDeviceCore> deviceCore)
    : GfxResourceBase<GfxVertexDeclaration>(std::move(deviceCore), false)
{
}

GfxResult GfxDeclaration::Create(std::shared_ptr<GfxDeviceCore> deviceCore, const GfxVertexElement* elements,
                                 GfxVertexDeclaration** declaration)
{
    if (!declaration)
        return D3DERR_INVALIDCALL;
    *declaration = nullptr;
    if (!elements)
        return D3DERR_INVALIDCALL;
    GfxRef<GfxDeclaration> created(new GfxDeclaration(std::move(deviceCore)));
    bool terminated = false;
    for (uint32_t i = 0; i < kGfxMaxVertexElements; ++i) {
        const GfxVertexElement& e = elements[i];
        if (e.Stream == 0xFF) {
            // An entry with stream 0xFF ends the list, but counts as a terminator only if its type
            // is UNUSED too.
            terminated = e.Type == D3DDECLTYPE_UNUSED;
            created->elements.push_back(D3DDECL_END);
            break;
        }
        const uint32_t size = GfxDeclTypeSize(e.Type);
        // Breaking out leaves terminated false, so a bad element ends in the refusal below and the
        // partly filled object is released.
        if (e.Stream >= kStreams || size == 0 || e.Method != D3DDECLMETHOD_DEFAULT || e.Usage > D3DDECLUSAGE_FOG ||
            e.Offset % 4 != 0)
            break;
        const bool duplicate =
            std::any_of(created->elements.begin(), created->elements.end(), [&](const GfxVertexElement& other) {
                return other.Usage == e.Usage && other.UsageIndex == e.UsageIndex;
            });
        if (duplicate)
            break;
        created->elements.push_back(e);
        // Elements may come in any order, hence the maximum: offset 12 with size 8 gives 20, and a
        // later element ending at 12 leaves it at 20.
        created->streamEnd[e.Stream] = std::max(created->streamEnd[e.Stream], static_cast<uint32_t>(e.Offset) + size);
    }
    // The terminator is stored as well, so a size of 1 means there were no real elements.
    if (!terminated || created->elements.size() < 2)
        return D3DERR_INVALIDCALL;
    *declaration = created.Detach();
    return D3D_OK;
}

GfxResult GfxDeclaration::GetDeclaration(GfxVertexElement* out, uint32_t* count)
{
    if (!count)
        return D3DERR_INVALIDCALL;
    // The caller's array must have room for the whole list, terminator included; no capacity is
    // passed in.
    if (out)
        std::copy(elements.begin(), elements.end(), out);
    *count = static_cast<uint32_t>(elements.size());
    return D3D_OK;
}
