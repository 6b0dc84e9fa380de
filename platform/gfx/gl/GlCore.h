#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <utility>

#include "platform/gfx/GfxDeviceCore.h"
#include "platform/gfx/gl/GlContext.h"
#include "platform/gfx/gl/GlProgram.h"

class GlDevice;
class QOpenGLFunctions_3_3_Core;

// What the OpenGL device and its resources share, beyond the shared core: the context (GL objects
// are deleted in it when their resource goes), its generation, and the linked programs.
struct GlCore : GfxDeviceCore
{
    std::unique_ptr<GlContext> context;
    // Counts the contexts the device had; a GL name made in another generation is gone.
    uint32_t generation = 1;
    bool s3tc = false;
    uint64_t nextShaderId = 1;
    std::map<std::pair<uint64_t, uint64_t>, GlProgram> programs;

    // The device, while it exists.
    GlDevice* Device() const;
    // Makes the context current; false when it is gone.
    bool Current() const { return context && context->MakeCurrent(); }
    // Current and of that generation: GL names of the generation may be used and deleted.
    bool Alive(uint32_t gen) const { return gen == generation && Current(); }
    QOpenGLFunctions_3_3_Core& Gl() const { return context->Gl(); }
    void Check(const char* where) const
    {
        if (context)
            context->CheckErrors(where);
    }
    // Deletes the programs that use the shader.
    void ForgetShader(uint64_t id);
};
