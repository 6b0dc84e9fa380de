/*
 * Gives the device its own type back and removes linked programs from the shared map when one of
 * their shaders goes.
 */
#include "platform/gfx/gl/GlCore.h"

#include <QOpenGLFunctions_3_3_Core>

#include "platform/gfx/gl/GlDevice.h"

GlDevice* GlCore::Device() const
{
    return static_cast<GlDevice*>(device);
}

void GlCore::ForgetShader(uint64_t id)
{
    for (auto it = programs.begin(); it != programs.end();) {
        if (it->first.first == id || it->first.second == id) {
            // A program from an earlier context leaves the map without a GL delete.
            if (it->second.name && Alive(it->second.generation))
                Gl().glDeleteProgram(it->second.name);
            it = programs.erase(it);
        } else {
            ++it;
        }
    }
}
