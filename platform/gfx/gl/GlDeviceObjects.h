#pragma once

#include <array>
#include <cstdint>

#include "platform/gfx/GfxTypes.h"
#include "platform/gfx/gl/GlGammaPass.h"
#include "platform/gfx/gl/GlSurface.h"

struct GlCore;
struct GlProgram;
class QWindow;

// The GL objects of the OpenGL device itself, made again in each new context: the vertex array,
// the framebuffers it draws, reads and copies through, the buffer of vertices drawn from the
// caller's memory, the sampler objects; and what the draw framebuffer holds. Clears, copies and
// the blit into a window go through them.
class GlDeviceObjects
{
public:
    static constexpr uint32_t kSamplers = 16;

    explicit GlDeviceObjects(GlCore& deviceCore) : core(deviceCore) {}
    GlDeviceObjects(const GlDeviceObjects&) = delete;
    GlDeviceObjects& operator=(const GlDeviceObjects&) = delete;
    // Deletes the objects when their context is still there.
    ~GlDeviceObjects();

    // The objects in the current context (made when the context is new); true when they were
    // made now (every GL state must then be applied again).
    bool Ensure();
    // What the draw framebuffer holds and the program whose constants were uploaded last are
    // unknown from now on.
    void Forget();

    // Attaches the render target and depth buffer (null: none) to the draw framebuffer; false
    // when the target cannot be drawn into.
    bool BindTargets(GlSurface* target, GlSurface* depth);
    // Clears a rectangle of a colour or depth surface as Clear's flags ask.
    void Clear(GlSurface* surface, const GfxRect& rect, uint32_t flags, GfxColor color, float z, uint32_t stencil);
    // Copies a rectangle between two surfaces (depth surfaces whole), scaling with the filter.
    void Copy(GlSurface* source, const GfxRect& s, GlSurface* destination, const GfxRect& d, GfxTextureFilter filter);
    // Blits the picture into the window: filling it when windowed, aspect kept between black bars
    // in full screen, there through the gamma ramp (the desktop's own ramp is never changed).
    // Nothing when the window cannot show it.
    void Show(GlSurface* picture, QWindow* window, bool windowed, const GfxGammaRamp& ramp);

    uint32_t VertexArray() const { return vao; }
    uint32_t StreamBuffer() const { return streamVbo; }
    uint32_t Sampler(uint32_t unit) const { return samplers[unit]; }
    // The program whose constants were uploaded last (see GlShaderConstants::Upload).
    GlProgram* program = nullptr;

private:
    GlCore& core;
    uint32_t generation = 0;
    uint32_t vao = 0;
    uint32_t drawFbo = 0;
    uint32_t readFbo = 0;
    uint32_t blitFbo = 0;
    uint32_t streamVbo = 0;
    std::array<uint32_t, kSamplers> samplers{};
    // What the draw framebuffer holds.
    bool attachmentsKnown = false;
    GlStorage boundColor{};
    GlStorage boundDepth{};
    bool boundHasDepth = false;
    // Full-screen pictures are shown through the ramp.
    GlGammaPass gammaPass;
};
