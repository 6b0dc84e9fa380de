#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "platform/gfx/Gfx.h"

// What every backend's device keeps the same way: the render, sampler and texture-stage states,
// the transforms, the viewport, the bound textures, vertex streams, indices and vertex format,
// with the argument checks and error codes of their getters and setters, the default states a
// Reset returns to, and the checks a draw call makes before any backend draws. A backend says
// which objects are its own (and may be bound) and how large they are through the hooks below;
// everything it stores and draws on its own stays in the backend.
class GfxDeviceState : public GfxDevice
{
public:
    enum class LossState
    {
        Operational,
        Lost,     // TestCooperativeLevel answers D3DERR_DEVICELOST; Reset fails
        NotReset, // TestCooperativeLevel answers D3DERR_DEVICENOTRESET; Reset may succeed
    };

    GfxResult SetTransform(GfxTransformType type, const GfxMatrix* matrix) override;
    GfxResult GetTransform(GfxTransformType type, GfxMatrix* matrix) override;
    GfxResult SetViewport(const GfxViewport* viewport) override;
    GfxResult GetViewport(GfxViewport* viewport) override;
    GfxResult SetRenderState(GfxRenderState state, uint32_t value) override;
    GfxResult GetRenderState(GfxRenderState state, uint32_t* value) override;
    GfxResult SetTexture(uint32_t stage, GfxBaseTexture* texture) override;
    GfxResult GetTexture(uint32_t stage, GfxBaseTexture** texture) override;
    GfxResult SetTextureStageState(uint32_t stage, GfxTextureStageState type, uint32_t value) override;
    GfxResult GetTextureStageState(uint32_t stage, GfxTextureStageState type, uint32_t* value) override;
    GfxResult SetSamplerState(uint32_t sampler, GfxSamplerState type, uint32_t value) override;
    GfxResult GetSamplerState(uint32_t sampler, GfxSamplerState type, uint32_t* value) override;

    GfxResult SetVertexDeclaration(GfxVertexDeclaration* declaration) override;
    GfxResult GetVertexDeclaration(GfxVertexDeclaration** declaration) override;
    GfxResult SetFVF(uint32_t fvf) override;
    GfxResult GetFVF(uint32_t* fvf) override;
    GfxResult SetStreamSource(uint32_t stream, GfxVertexBuffer* buffer, uint32_t offset, uint32_t stride) override;
    GfxResult GetStreamSource(uint32_t stream, GfxVertexBuffer** buffer, uint32_t* offset, uint32_t* stride) override;
    GfxResult SetIndices(GfxIndexBuffer* buffer) override;
    GfxResult GetIndices(GfxIndexBuffer** buffer) override;

    // Backend queries.
    LossState GetLossState() const { return loss; }
    bool IsInScene() const { return inScene; }
    const GfxPresentParameters& PresentParameters() const { return presentParams; }
    uint32_t PresentCount() const { return presentCount; }
    uint32_t DrawCallCount() const { return drawCalls; }

protected:
    struct StreamBinding
    {
        GfxVertexBuffer* buffer = nullptr;
        uint32_t offset = 0;
        uint32_t stride = 0;
    };
    static constexpr uint32_t kSamplers = 16;
    static constexpr uint32_t kStages = 8;
    static constexpr uint32_t kStreams = 16;
    static constexpr uint32_t kSamplerStates = 14;
    static constexpr uint32_t kStageStates = 33;
    static constexpr uint32_t kTransforms = 512;

    GfxDeviceState() = default;
    ~GfxDeviceState() override = default;

    // The caps the state checks obey (blend stages, streams, stream stride).
    virtual const GfxCaps& StateCaps() const = 0;
    // The size of the current render target; false when there is none.
    virtual bool RenderTargetSize(uint32_t* width, uint32_t* height) const = 0;
    // Whether the texture is this device's own and of a pool it draws from.
    virtual bool CanSample(GfxBaseTexture* texture) const = 0;
    // Whether the object was made by this device.
    virtual bool OwnsVertexBuffer(GfxVertexBuffer* buffer) const = 0;
    virtual bool OwnsIndexBuffer(GfxIndexBuffer* buffer) const = 0;
    virtual bool OwnsDeclaration(GfxVertexDeclaration* declaration) const = 0;
    // The size in bytes of a vertex buffer of this device.
    virtual uint32_t BufferSize(const GfxVertexBuffer* buffer) const = 0;
    // The bytes a vertex of the bound declaration reads from a stream (0: the stream is not read).
    virtual uint32_t DeclarationStreamEnd(uint32_t stream) const = 0;

    // The bytes of a vertex of a flexible vertex format.
    static uint32_t FvfVertexSize(uint32_t vertexFvf);
    // The bytes a vertex of the bound declaration or FVF reads from a stream (0: not read).
    uint32_t VertexStreamEnd(uint32_t stream) const;

    // Releases the bound textures, streams, indices and declaration and forgets the FVF.
    void ReleaseStateBindings();
    // The default states of a device with these presentation parameters (viewport over the back
    // buffer, render, sampler and stage states, identity transforms); leaves the scene.
    void ResetStateDefaults();
    // Unbinds stream 0 (drawing from the caller's memory leaves it unset).
    void UnbindStream0();

    // The checks every draw call makes: in a scene, a known primitive type, a vertex format.
    GfxResult CheckDrawCommon(GfxPrimitiveType type) const;
    // Every stream the vertex format reads holds the vertices [firstVertex, firstVertex + count);
    // stream 0 is not looked at when the vertices come from the caller's memory.
    GfxResult CheckVertexStreams(int64_t firstVertex, uint32_t vertexCount, bool userStream0) const;

    // Writes the object with a new reference into out (null stays null).
    template <class T>
    static GfxResult Hand(T* object, T** out)
    {
        if (!out)
            return D3DERR_INVALIDCALL;
        *out = object;
        if (object)
            object->AddRef();
        return D3D_OK;
    }

    GfxPresentParameters presentParams{};
    GfxViewport currentViewport{};
    std::array<uint32_t, kGfxStateLimit> renderStates{};
    std::array<std::array<uint32_t, kSamplerStates>, kSamplers> samplerStates{};
    std::array<std::array<uint32_t, kStageStates>, kStages> stageStates{};
    std::array<GfxBaseTexture*, kSamplers> textures{};
    std::array<StreamBinding, kStreams> streams{};
    GfxIndexBuffer* indices = nullptr;
    GfxVertexDeclaration* vertexDeclaration = nullptr;
    uint32_t vertexFvf = 0;
    std::vector<GfxMatrix> transforms;
    // Set when render or sampler states change, for backends that apply them lazily.
    bool statesDirty = true;
    bool samplersDirty = true;

    bool inScene = false;
    LossState loss = LossState::Operational;
    uint32_t presentCount = 0;
    uint32_t drawCalls = 0;
};
