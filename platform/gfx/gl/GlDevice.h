#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/gfx/GfxDeviceBase.h"
#include "platform/gfx/Image32.h"
#include "platform/gfx/effect/GfxEffectDevice.h"
#include "platform/gfx/gl/GlContext.h"
#include "platform/gfx/gl/GlShader.h"
#include "platform/gfx/gl/GlShaderConstants.h"

// The device of the OpenGL backend: the hardware device, on OpenGL 3.3 core through a Qt OpenGL
// context (GlContext). It keeps the rules of Gfx.h and the shared argument checks of
// GfxDeviceBase, and draws for real:
//
// - Pictures: every surface the device draws into (back buffer, render targets, depth buffers,
//   render-target textures) is a framebuffer attachment. Rows are kept top-down as the program
//   expects (row 0 is the top of the picture, as in locked memory): programs write clip
//   coordinates in the graphics layer's convention (y up, z from 0 to 1) and the framework's
//   program wrapper turns them into OpenGL's; presenting flips the picture into the window.
// - Memory: textures of the managed, system-memory and scratch pools, dynamic textures, and all
//   vertex and index buffers keep a copy in system memory that Lock hands out; what changed is
//   uploaded when it is next drawn from. Managed resources therefore survive a lost context: a
//   Reset after a loss makes a new context and they upload again. Lockable render targets, depth
//   buffers of the lockable format and default-pool off-screen surfaces are read back on Lock.
// - Programs: draws need a vertex and a fragment program set through the GfxEffectDevice side
//   (the effect framework does this); there is no fixed-function pipeline. Texture-stage states,
//   transforms, lighting and fog states are kept and answered, and have no effect on drawing.
// - Windows: a GfxWindow of this backend is a QWindow (OpenGL surface; the backend sets the
//   surface type of a window that is not created yet). Present blits the front buffer into it,
//   stretched to the window when windowed and aspect-kept with black bars when full screen (then
//   through the device's gamma ramp); a window that is not exposed gets nothing, and the presented
//   picture is still kept for GetFrontBufferData (without the ramp).
// - Loss: a context the driver lost, or a full-screen window that is no longer exposed, makes the
//   device lost; Reset (with every default-pool resource released) builds it again.
//
// DXT textures are uploaded compressed when the driver has S3TC, otherwise decoded into 32-bit
// pixels on upload.

class GlApi;
class GlDeviceObjects;
struct GlCore;

class GlDevice : public GfxDeviceBase, public GfxEffectDevice
{
public:
    GfxResult TestCooperativeLevel() override;
    uint32_t GetAvailableTextureMem() override;

    // GfxEffectDevice.
    GfxResult CreateShader(const GfxEffectShaderDesc& desc, GfxEffectShader** shader, std::string* log) override;
    GfxResult ValidateShaders(GfxEffectShader* vertex, GfxEffectShader* fragment, std::string* log) override;
    GfxResult SetVertexShader(GfxEffectShader* shader) override;
    GfxResult GetVertexShader(GfxEffectShader** shader) override;
    GfxResult SetPixelShader(GfxEffectShader* shader) override;
    GfxResult GetPixelShader(GfxEffectShader** shader) override;
    // The constant registers of the two stages.
    GfxResult SetVertexShaderConstantF(uint32_t start, const float* data, uint32_t count) override
    {
        return constants.SetFloat(true, start, data, count);
    }
    GfxResult SetVertexShaderConstantI(uint32_t start, const int32_t* data, uint32_t count) override
    {
        return constants.SetInt(true, start, data, count);
    }
    GfxResult SetVertexShaderConstantB(uint32_t start, const int32_t* data, uint32_t count) override
    {
        return constants.SetBool(true, start, data, count);
    }
    GfxResult SetPixelShaderConstantF(uint32_t start, const float* data, uint32_t count) override
    {
        return constants.SetFloat(false, start, data, count);
    }
    GfxResult SetPixelShaderConstantI(uint32_t start, const int32_t* data, uint32_t count) override
    {
        return constants.SetInt(false, start, data, count);
    }
    GfxResult SetPixelShaderConstantB(uint32_t start, const int32_t* data, uint32_t count) override
    {
        return constants.SetBool(false, start, data, count);
    }

    // Test hooks and backend queries.
    // Ends the GL context as a driver reset would (every GL object is gone) -> Lost.
    void SimulateDeviceLoss();
    // Lost -> NotReset: a Reset may now succeed.
    void EndDeviceLoss();
    GlContext* Context() const;
    // Checking mode: the GL errors seen since the last call (and forgets them).
    std::vector<std::string> TakeGlErrors();
    // GL state was changed behind the device's back (read-backs, links): the next draw applies
    // everything again.
    void MarkGlStateDirty();

    // The pixels of a colour surface of this backend as 32-bit words, whatever its pool or
    // lockability (render targets and texture levels are read from the GPU). Tests only.
    static bool ReadSurface(GfxSurface* surface, Image32* image);
    // The depth values (0..1) of a depth surface of this backend, rows top-down. Tests only.
    static bool ReadDepth(GfxSurface* surface, std::vector<float>* depth, uint32_t* width, uint32_t* height);

protected:
    friend class GlApi;
    GlDevice(GlApi* api, GfxDeviceType type, std::unique_ptr<GlContext> context);
    ~GlDevice() override;

    GfxRef<GfxSurfaceBase> MakeSurface(const GfxSurfaceDesc& desc, bool lockable, bool countsAsDefault) override;
    std::unique_ptr<GfxSurfaceBase> MakeLevel(GfxObject* texture, GfxBacking* backing, uint32_t face, uint32_t level,
                                              const GfxSurfaceDesc& desc, bool lockable) override;
    std::unique_ptr<GfxBacking> MakeTextureBacking(const GfxTextureShape& shape) override;
    std::unique_ptr<GfxBacking> MakeBufferBacking(uint32_t usage) override;
    GfxTextureRules TextureRules() const override;
    bool CanDrawInto(GfxFormat format) const override;
    bool CanHoldPlain(GfxFormat format, GfxPool pool) const override;
    bool SamplesFrom(GfxPool pool) const override;
    uint32_t MaxTargetSide() const override;
    void CopyRect(GfxSurfaceBase* source, const GfxRect& sourceRect, GfxSurfaceBase* destination,
                  const GfxRect& destRect, GfxTextureFilter filter) override;
    void Fill(GfxSurfaceBase* surface, const GfxRect& rect, uint32_t flags, GfxColor color, float z,
              uint32_t stencil) override;
    void SwapPictures(GfxSurfaceBase* a, GfxSurfaceBase* b) override;
    void ShowFront(GfxSurfaceBase* front, GfxWindow window, const GfxRect& changed) override;
    bool CanPresent(GfxWindow window) override;
    GfxResult Renew() override;
    void DrawArrays(GfxPrimitiveType type, uint32_t startVertex, uint32_t vertexCount) override;
    void DrawIndexed(GfxPrimitiveType type, int32_t baseVertexIndex, uint32_t minIndex, uint32_t numVertices,
                     uint32_t startIndex, uint32_t indexCount) override;
    void DrawUser(GfxPrimitiveType type, uint32_t vertexCount, const void* vertices, uint32_t stride) override;
    void TargetsChanged() override;
    void SceneEnded() override;
    void StatesReset() override;
    void BindingsReleased() override;

private:
    // Current, with the device's own GL objects made in the context.
    bool MakeCurrent();
    // Binds the render target and depth buffer, applies the states, the program, its constants
    // and textures and the vertex input. False when nothing can be drawn.
    bool PrepareDraw(bool userStream0, uint32_t userStride);
    bool ApplyProgram();
    bool ApplyVertexInput(bool userStream0, uint32_t userStride);
    void ReleaseShaders();
    // Binds a program of the stage (null: none) into the slot.
    GfxResult BindShader(GfxRef<GlShader>& slot, GfxEffectShader* shader, GfxEffectStage stage);

    GlApi* glApi;
    GlCore& glCore;
    std::unique_ptr<GlDeviceObjects> objects;
    GfxRef<GlShader> vertexShader;
    GfxRef<GlShader> pixelShader;
    GlShaderConstants constants;
    bool simulatedLoss = false;
};
