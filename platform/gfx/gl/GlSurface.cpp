/*
 * Gives the four kinds of surface one way to be locked, read, written and attached. A texture
 * level works through its texture store, a memory surface on its own bytes, and the other two
 * kinds own a GL object that Storage makes on first use and makes again in a new context. Load and
 * Store move whole pictures between that GL object and system memory, and the lock hooks
 * BytesToLock and Unlocked are built on them. Each GL name is paired with the context generation
 * it was made in and means nothing in another.
 */
#include "platform/gfx/gl/GlSurface.h"

#include <cstring>
#include <utility>

#include <QOpenGLFunctions_3_3_Core>

#include "platform/gfx/GfxResourceChecks.h"
#include "platform/gfx/gl/GlCore.h"
#include "platform/gfx/gl/GlDevice.h"
#include "platform/gfx/gl/GlTextureStore.h"

namespace {

// Uploads bind textures on a unit of their own, above the units drawing uses.
constexpr GLenum kUploadUnit = GL_TEXTURE0 + 16;

// The framebuffer argument is a binding point, not a name, so the framebuffer to change must
// already be bound there. The storage's own target lets a single cube face be attached.
void Attach(QOpenGLFunctions_3_3_Core& f, GLenum framebuffer, GLenum attachment, const GlStorage& s)
{
    if (s.renderbuffer)
        f.glFramebufferRenderbuffer(framebuffer, attachment, GL_RENDERBUFFER, s.name);
    else
        f.glFramebufferTexture2D(framebuffer, attachment, s.target, s.name, s.level);
}

GLenum AttachmentOf(const GlFormat& gl)
{
    // Stencil is tested first: a format with both parts would otherwise be attached as depth only
    // and lose its stencil.
    if (gl.stencil)
        return GL_DEPTH_STENCIL_ATTACHMENT;
    return gl.depth ? GL_DEPTH_ATTACHMENT : GL_COLOR_ATTACHMENT0;
}

// Only default-pool surfaces live in GL. Multisampled ones need a renderbuffer because Storage
// makes textures as GL_TEXTURE_2D, which holds one sample per pixel.
GlSurface::Kind KindOf(const GfxSurfaceDesc& desc)
{
    if (desc.Pool != D3DPOOL_DEFAULT)
        return GlSurface::Kind::Memory;
    return desc.MultiSampleType != D3DMULTISAMPLE_NONE ? GlSurface::Kind::Renderbuffer : GlSurface::Kind::Texture;
}

} // namespace

// The store is a plain pointer that is not owned, so it must outlive every use of the surface.
// Storage hands out the store's texture and leaves the surface's own name at 0, so releasing a
// level does not delete that texture.
GlSurface::GlSurface(std::shared_ptr<GlCore> deviceCore, GfxObject* texture, GlTextureStore* textureStore,
                     uint32_t faceIndex, uint32_t levelIndex, const GfxSurfaceDesc& description, bool canLock)
    : GfxSurfaceBase(std::move(deviceCore), texture, description, canLock), kind(Kind::Level),
      gl(textureStore->Layout()), store(textureStore), face(faceIndex), level(levelIndex)
{
}

// The core is copied to the base rather than moved, because the body still reads it.
GlSurface::GlSurface(std::shared_ptr<GlCore> deviceCore, const GfxSurfaceDesc& description, bool canLock,
                     bool countsAsDefault)
    : GfxSurfaceBase(deviceCore, description, canLock, countsAsDefault), kind(KindOf(description))
{
    GlFormatOf(desc.Format, deviceCore->s3tc, &gl);
}

GlSurface::~GlSurface()
{
    ReleaseGl();
}

GlCore& GlSurface::Core() const
{
    // The cast is unchecked; it holds because both constructors accept nothing but a GlCore.
    return static_cast<GlCore&>(*core);
}

void GlSurface::ReleaseGl()
{
    if (!name)
        return;
    // Alive also makes the context current. In another generation the same number could belong to
    // an unrelated object, so the name is then just forgotten.
    if (Core().Alive(generation)) {
        if (kind == Kind::Renderbuffer)
            Core().Gl().glDeleteRenderbuffers(1, &name);
        else
            Core().Gl().glDeleteTextures(1, &name);
        Core().Check("surface release");
    }
    name = 0;
}

GfxResult GlSurface::Allocate()
{
    if (kind != Kind::Memory)
        return D3D_OK; // the GL side is made on first use
    const uint64_t size = GfxFormatLevelBytes(desc.Format, desc.Width, desc.Height);
    return size == 0 ? E_OUTOFMEMORY : GfxAllocate(memory, size);
}

// For a level the result is null when its texture keeps no system-memory copy. The flags are not
// consulted, so a GPU surface is read back whatever the lock asks for.
std::vector<uint8_t>* GlSurface::BytesToLock(uint32_t /*flags*/)
{
    switch (kind) {
    case Kind::Level:
        return store->Shadow(face, level);
    case Kind::Memory:
        return &memory;
    case Kind::Texture:
    case Kind::Renderbuffer:
        // A lockable GPU surface: the caller works on a copy that goes back on UnlockRect.
        if (!Load(&memory))
            memory.assign(static_cast<size_t>(GfxFormatLevelBytes(desc.Format, desc.Width, desc.Height)), 0);
        return &memory;
    }
    return nullptr;
}

void GlSurface::Unlocked(uint32_t flags)
{
    // A read-only lock changed nothing, so there is nothing to mark or upload.
    if (flags & D3DLOCK_READONLY)
        return;
    switch (kind) {
    case Kind::Level:
        store->MarkDirty(face, level);
        break;
    case Kind::Texture:
    case Kind::Renderbuffer:
        Store(memory);
        // The GL object holds the picture again, so the copy's memory is given back.
        memory.clear();
        memory.shrink_to_fit();
        break;
    case Kind::Memory:
        break;
    }
}

// Exchanges contents while both objects keep their identity, so pointers to them stay valid.
// Description, kind and format are not swapped and must therefore match. The generation travels
// with the name, since it decides whether that name is still usable.
void GlSurface::SwapPictures(GlSurface& a, GlSurface& b)
{
    std::swap(a.name, b.name);
    std::swap(a.generation, b.generation);
    std::swap(a.memory, b.memory);
}

bool GlSurface::Storage(GlStorage* out)
{
    switch (kind) {
    case Kind::Memory:
        return false;
    case Kind::Level:
        if (!store->Ensure())
            return false;
        out->target = store->FaceTarget(face);
        out->name = store->Name();
        out->level = static_cast<int32_t>(level);
        out->renderbuffer = false;
        return true;
    case Kind::Texture:
    case Kind::Renderbuffer:
        break;
    }
    if (!Core().Current())
        return false;
    QOpenGLFunctions_3_3_Core& f = Core().Gl();
    // After a context change the old name is gone with its context; clearing it makes the block
    // below create a new object, whose contents start undefined.
    if (generation != Core().generation)
        name = 0;
    if (name == 0) {
        generation = Core().generation;
        if (kind == Kind::Renderbuffer) {
            f.glGenRenderbuffers(1, &name);
            f.glBindRenderbuffer(GL_RENDERBUFFER, name);
            // The Direct3D sample types have their sample count as value, so the 4-sample type
            // asks for 4 samples.
            f.glRenderbufferStorageMultisample(GL_RENDERBUFFER, static_cast<GLsizei>(desc.MultiSampleType),
                                               gl.internalFormat, static_cast<GLsizei>(desc.Width),
                                               static_cast<GLsizei>(desc.Height));
            f.glBindRenderbuffer(GL_RENDERBUFFER, 0);
        } else {
            f.glGenTextures(1, &name);
            f.glActiveTexture(kUploadUnit);
            f.glBindTexture(GL_TEXTURE_2D, name);
            // The texture has a single level. Without this limit and a filter that uses no
            // mipmaps, OpenGL would treat it as incomplete when sampled.
            f.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
            f.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
            f.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
            f.glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, gl.swizzle);
            f.glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(gl.internalFormat), static_cast<GLsizei>(desc.Width),
                           static_cast<GLsizei>(desc.Height), 0, gl.format, gl.type, nullptr);
        }
        Core().Check("surface creation");
    }
    out->target = kind == Kind::Renderbuffer ? GL_RENDERBUFFER : GL_TEXTURE_2D;
    out->name = name;
    out->level = 0;
    out->renderbuffer = kind == Kind::Renderbuffer;
    return true;
}

bool GlSurface::Load(std::vector<uint8_t>* bytes)
{
    if (kind == Kind::Memory) {
        *bytes = memory;
        return true;
    }
    // The system-memory copy answers without needing a context.
    if (kind == Kind::Level && store->Shadowed()) {
        *bytes = *store->Shadow(face, level);
        return true;
    }
    // For these formats GL's pixels are not in the layer's block layout, so glReadPixels could not
    // return the expected bytes.
    if (gl.compressed || gl.decode)
        return false;
    GlStorage s;
    if (!Storage(&s))
        return false;
    const uint64_t size = GfxFormatLevelBytes(desc.Format, desc.Width, desc.Height);
    if (size == 0 || size > kGfxMaxResourceBytes)
        return false;
    bytes->assign(static_cast<size_t>(size), 0);
    QOpenGLFunctions_3_3_Core& f = Core().Gl();
    GLuint fbo = 0;
    GLuint resolveFbo = 0;
    GLuint resolved = 0;
    f.glGenFramebuffers(1, &fbo);
    f.glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
    Attach(f, GL_READ_FRAMEBUFFER, AttachmentOf(gl), s);
    const auto w = static_cast<GLsizei>(desc.Width);
    const auto h = static_cast<GLsizei>(desc.Height);
    if (s.renderbuffer && desc.MultiSampleType != D3DMULTISAMPLE_NONE) {
        // A multisampled picture is resolved into a plain one before it can be read.
        f.glGenRenderbuffers(1, &resolved);
        f.glBindRenderbuffer(GL_RENDERBUFFER, resolved);
        // Same format and size as the source, as OpenGL demands when it resolves a multisampled
        // depth picture.
        f.glRenderbufferStorage(GL_RENDERBUFFER, gl.internalFormat, w, h);
        f.glGenFramebuffers(1, &resolveFbo);
        f.glBindFramebuffer(GL_DRAW_FRAMEBUFFER, resolveFbo);
        f.glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, AttachmentOf(gl), GL_RENDERBUFFER, resolved);
        const GLbitfield mask =
            gl.depth ? (GL_DEPTH_BUFFER_BIT | (gl.stencil ? GL_STENCIL_BUFFER_BIT : 0)) : GL_COLOR_BUFFER_BIT;
        // The scissor also clips blits; one left on by drawing would leave part of the resolved
        // picture unwritten.
        f.glDisable(GL_SCISSOR_TEST);
        f.glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, mask, GL_NEAREST);
        // glReadPixels fails on a multisampled framebuffer, so reading moves to the resolved one.
        f.glBindFramebuffer(GL_READ_FRAMEBUFFER, resolveFbo);
    }
    if (!gl.depth)
        f.glReadBuffer(GL_COLOR_ATTACHMENT0);
    // Rows must be packed to match the buffer. At the default alignment of 4, a row of three
    // 16-bit pixels would take 8 bytes instead of 6 and the read would run past the end.
    f.glPixelStorei(GL_PACK_ALIGNMENT, 1);
    f.glReadPixels(0, 0, w, h, gl.format, gl.type, bytes->data());
    f.glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    f.glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    f.glDeleteFramebuffers(1, &fbo);
    if (resolveFbo)
        f.glDeleteFramebuffers(1, &resolveFbo);
    if (resolved)
        f.glDeleteRenderbuffers(1, &resolved);
    Core().Check("read-back");
    if (desc.Format == D3DFMT_D24X8) {
        // Read as 32-bit fractions; the layer keeps 24 bits of depth above an unused byte.
        for (size_t i = 0; i + 4 <= bytes->size(); i += 4) {
            uint32_t v;
            std::memcpy(&v, bytes->data() + i, 4);
            // For example, 0x12345678 becomes 0x12345600.
            v &= 0xFFFFFF00u;
            std::memcpy(bytes->data() + i, &v, 4);
        }
    }
    GlMarkOpaque(desc.Format, *bytes);
    // The read-back changed framebuffer bindings, pixel packing and perhaps the scissor test, so
    // the device must not rely on the state it last set. The device may be gone while the surface
    // is still held.
    if (GlDevice* device = Core().Device())
        device->MarkGlStateDirty();
    return true;
}

bool GlSurface::Store(const std::vector<uint8_t>& bytes)
{
    if (kind == Kind::Memory) {
        memory = bytes;
        return true;
    }
    // A level gets its pixels through its store, and glTexSubImage2D takes neither blocks nor data
    // that must be decoded first.
    if (kind != Kind::Texture || gl.compressed || gl.decode)
        return false;
    // glTexSubImage2D is given no length, so a shorter buffer would be read past its end.
    if (bytes.size() != GfxFormatLevelBytes(desc.Format, desc.Width, desc.Height))
        return false;
    GlStorage s;
    if (!Storage(&s))
        return false;
    QOpenGLFunctions_3_3_Core& f = Core().Gl();
    f.glActiveTexture(kUploadUnit);
    f.glBindTexture(GL_TEXTURE_2D, s.name);
    f.glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    f.glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, static_cast<GLsizei>(desc.Width), static_cast<GLsizei>(desc.Height),
                      gl.format, gl.type, bytes.data());
    Core().Check("write-back");
    return true;
}
