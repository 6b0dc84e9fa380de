/*
 * Keeps a GL buffer as a copy of a vertex or index buffer's bytes: Changed marks the copy stale,
 * and the next Ensure uploads the bytes whole and gives the name to draw with.
 */
#include "platform/gfx/gl/GlBufferStore.h"

#include <QOpenGLFunctions_3_3_Core>

#include "platform/gfx/GfxTypes.h"
#include "platform/gfx/gl/GlCore.h"

GlBufferStore::~GlBufferStore()
{
    if (name && core->Alive(generation)) {
        core->Gl().glDeleteBuffers(1, &name);
        core->Check("glDeleteBuffers");
    }
}

uint32_t GlBufferStore::Ensure(const uint8_t* bytes, uint32_t size)
{
    if (!core->Current())
        return 0;
    QOpenGLFunctions_3_3_Core& f = core->Gl();
    // A name from an earlier context is dropped, not deleted: in the new context the same number
    // may belong to another buffer.
    if (generation != core->generation)
        name = 0;
    if (name == 0) {
        f.glGenBuffers(1, &name);
        generation = core->generation;
        dirty = true;
    }
    if (dirty) {
        // The copy target leaves the vertex array's bindings alone.
        f.glBindBuffer(GL_COPY_WRITE_BUFFER, name);
        f.glBufferData(GL_COPY_WRITE_BUFFER, static_cast<GLsizeiptr>(size), bytes,
                       (usage & D3DUSAGE_DYNAMIC) ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW);
        f.glBindBuffer(GL_COPY_WRITE_BUFFER, 0);
        dirty = false;
        core->Check("buffer upload");
    }
    return name;
}
