#pragma once

#include <cstdint>

#include "platform/gfx/GfxTypes.h"

class QOpenGLFunctions_3_3_Core;

// Shows a picture through the device's gamma ramp: the OpenGL device's
// full-screen present draws its front buffer into the window with every
// channel looked up in the ramp (the ramp's upper byte, as the memory
// presenter shows it), instead of copying it as it is. The program, the ramp
// texture and the samplers are made on first use in the device's context and
// made again after the context was lost.
class GlGammaPass
{
public:
    GlGammaPass() = default;
    GlGammaPass(const GlGammaPass&) = delete;
    GlGammaPass& operator=(const GlGammaPass&) = delete;

    // Whether the ramp changes nothing (every entry i x 257).
    static bool IsIdentity(const GfxGammaRamp& ramp);

    // Draws the 2D texture (rows top-down, as the device keeps its pictures)
    // through the ramp into the rectangle of the bound draw framebuffer (x, y
    // from its bottom-left corner), filtered linearly when linear is set. The
    // context must be current; generation names the context's life. False
    // (nothing drawn) when the program cannot be made: the caller then copies
    // the picture without the ramp. GL state is left changed (the caller marks
    // its state dirty).
    bool Draw(QOpenGLFunctions_3_3_Core& f, uint32_t generation, uint32_t texture, const GfxGammaRamp& ramp, int x,
              int y, int width, int height, bool linear);
    // Deletes the GL objects when they belong to that generation's context
    // (current); otherwise they went with their context.
    void Release(QOpenGLFunctions_3_3_Core& f, uint32_t generation);

private:
    bool Ensure(QOpenGLFunctions_3_3_Core& f, uint32_t generation);
    void Forget();

    uint32_t madeIn = 0; // the generation the objects belong to; 0: none
    bool failed = false;
    uint32_t program = 0;
    uint32_t vertexArray = 0;
    uint32_t rampTexture = 0;
    uint32_t pictureSampler = 0;
    uint32_t rampSampler = 0;
    int32_t pictureLocation = -1;
    int32_t rampLocation = -1;
    GfxGammaRamp uploaded{};
    bool rampUploaded = false;
};
