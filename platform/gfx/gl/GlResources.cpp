/*
 * Implements Direct3D 9 style textures, surfaces, buffers, shaders and linked programs on top of
 * OpenGL 3.3. Writes to buffers and lockable texture levels land in system memory and only set
 * dirty flags; Ensure or Storage later makes or refreshes the GL object. A GL name is kept with
 * the generation of the context that made it, and when that differs from core->generation the name
 * is dropped and the object is made again, from the system copy where there is one. Texture levels
 * are surfaces pointing into one store owned by their texture. GlCore is shared and holds the
 * context, the program cache and the default-pool count.
 */
#include "platform/gfx/gl/GlResources.h"

#include <cstring>
#include <new>

#include <QOpenGLFunctions_3_3_Core>

#include "platform/gfx/GfxResourceChecks.h"
#include "platform/gfx/Image32.h"
#include "platform/gfx/PixelConvert.h"
#include "platform/gfx/gl/GlBackend.h"

namespace {

// Block-compressed internal formats of the S3TC extension.
constexpr GLenum kCompressedDxt1 = 0x83F1; // GL_COMPRESSED_RGBA_S3TC_DXT1_EXT
constexpr GLenum kCompressedDxt3 = 0x83F2;
constexpr GLenum kCompressedDxt5 = 0x83F3;
// Uploads bind textures on a unit of their own, above the units drawing uses.
constexpr GLenum kUploadUnit = GL_TEXTURE0 + 16;

// Hands out the device behind a resource with one reference added, which the caller has to
// release. Resources share the core, not the device, so core->device can be null; the caller then
// gets a null pointer together with the error.
GfxResult DeviceOf(const std::shared_ptr<GlCore>& core, GfxDevice** device)
{
    if (!device)
        return D3DERR_INVALIDCALL;
    *device = core->device;
    if (!*device)
        return D3DERR_INVALIDCALL;
    (*device)->AddRef();
    return D3D_OK;
}

// Locks a rectangle of a level held in `bytes` (packed rows of the format).
GfxResult LockBytes(std::vector<uint8_t>& bytes, const GfxSurfaceDesc& desc, const GfxRect* rect, uint32_t flags,
                    GfxLockedRect* locked)
{
    // The pitch is that of the full level even when only a small rectangle is locked, so the
    // caller steps from row to row across the whole width. A 64 pixel wide level of a 4-byte
    // format has a pitch of 256, whatever the rectangle.
    const uint32_t pitch = GfxFormatRowBytes(desc.Format, desc.Width);
    size_t offset = 0;
    const GfxResult r = GfxLockOffset(desc, pitch, rect, &offset);
    if (GfxFailed(r))
        return r;
    // The whole level is handed over for a discard, not just the rectangle, and only once the
    // rectangle has been accepted, so a rejected lock leaves the bytes untouched.
    if (flags & D3DLOCK_DISCARD)
        GfxFillDiscarded(bytes, desc.Format);
    locked->Pitch = static_cast<int32_t>(pitch);
    locked->pBits = bytes.data() + offset;
    return D3D_OK;
}

// The alpha bits of formats without alpha, set after a read-back.
void MarkOpaque(GfxFormat format, std::vector<uint8_t>& bytes)
{
    switch (format) {
    case D3DFMT_X8R8G8B8:
    case D3DFMT_X8B8G8R8:
        // Pixels are little-endian, so the unused byte is the fourth one for both channel orders.
        // It is set to 0xFF so that readers treating it as alpha see an opaque pixel.
        for (size_t i = 3; i < bytes.size(); i += 4)
            bytes[i] = 0xFF;
        break;
    case D3DFMT_X1R5G5B5:
        // The unused bit is the top bit of the 16-bit pixel, which sits in its second byte. The OR
        // keeps the colour bits: 0x1F becomes 0x9F.
        for (size_t i = 1; i < bytes.size(); i += 2)
            bytes[i] |= 0x80;
        break;
    case D3DFMT_X4R4G4B4:
        // The unused four bits are the upper half of the second byte; the lower half is red and
        // stays. 0x0A becomes 0xFA.
        for (size_t i = 1; i < bytes.size(); i += 2)
            bytes[i] |= 0xF0;
        break;
    default:
        break;
    }
}

} // namespace

// Describes how a layer format is held and transferred in OpenGL. Returns false for a format
// without a mapping and then leaves `out` untouched; `out` may be null when the caller only asks
// whether the format is supported. `s3tc` says whether the context takes block-compressed data,
// and changes the answer for the DXT formats only.
bool GlFormatOf(GfxFormat format, bool s3tc, GlFormat* out)
{
    GlFormat f;
    auto swizzle = [&](GLint r, GLint g, GLint b, GLint a) {
        f.swizzle[0] = r;
        f.swizzle[1] = g;
        f.swizzle[2] = b;
        f.swizzle[3] = a;
    };
    // The identity mapping is the starting point; single- and two-channel formats replace it
    // below, and formats without alpha get their last entry changed at the end.
    swizzle(GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA);
    // Colour formats that may be drawn into are held as RGBA8 (always renderable); the client
    // format and type describe the layer's memory, so OpenGL converts on upload and read-back.
    switch (format) {
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8:
        f.internalFormat = GL_RGBA8;
        f.format = GL_BGRA;
        f.type = GL_UNSIGNED_BYTE;
        f.opaque = format == D3DFMT_X8R8G8B8;
        break;
    case D3DFMT_A8B8G8R8:
    case D3DFMT_X8B8G8R8:
        f.internalFormat = GL_RGBA8;
        f.format = GL_RGBA;
        f.type = GL_UNSIGNED_BYTE;
        f.opaque = format == D3DFMT_X8B8G8R8;
        break;
    case D3DFMT_R8G8B8:
        f.internalFormat = GL_RGBA8;
        f.format = GL_BGR;
        f.type = GL_UNSIGNED_BYTE;
        f.opaque = true;
        break;
    case D3DFMT_R5G6B5:
        f.internalFormat = GL_RGBA8;
        f.format = GL_RGB;
        f.type = GL_UNSIGNED_SHORT_5_6_5;
        f.opaque = true;
        break;
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5:
        f.internalFormat = GL_RGBA8;
        f.format = GL_BGRA;
        // The reversed packed types put the first component in the lowest bits. With GL_BGRA that
        // is blue in bits 0 to 4, green in 5 to 9, red in 10 to 14 and alpha in bit 15, which is
        // the layer's own layout: 0x7C00 is pure red. The 4-4-4-4 case below works the same way.
        f.type = GL_UNSIGNED_SHORT_1_5_5_5_REV;
        f.opaque = format == D3DFMT_X1R5G5B5;
        break;
    case D3DFMT_A4R4G4B4:
    case D3DFMT_X4R4G4B4:
        f.internalFormat = GL_RGBA8;
        f.format = GL_BGRA;
        f.type = GL_UNSIGNED_SHORT_4_4_4_4_REV;
        f.opaque = format == D3DFMT_X4R4G4B4;
        break;
    case D3DFMT_A8:
        f.internalFormat = GL_R8;
        f.format = GL_RED;
        f.type = GL_UNSIGNED_BYTE;
        // The one stored channel holds alpha, so sampling gives black with that alpha.
        swizzle(GL_ZERO, GL_ZERO, GL_ZERO, GL_RED);
        break;
    case D3DFMT_L8:
        f.internalFormat = GL_R8;
        f.format = GL_RED;
        f.type = GL_UNSIGNED_BYTE;
        swizzle(GL_RED, GL_RED, GL_RED, GL_ONE);
        break;
    case D3DFMT_A8L8:
        f.internalFormat = GL_RG8;
        f.format = GL_RG;
        f.type = GL_UNSIGNED_BYTE;
        // Luminance is the first byte in memory and alpha the second, so red is spread over the
        // three colour channels and green supplies alpha.
        swizzle(GL_RED, GL_RED, GL_RED, GL_GREEN);
        break;
    case D3DFMT_DXT1:
    case D3DFMT_DXT2:
    case D3DFMT_DXT3:
    case D3DFMT_DXT4:
    case D3DFMT_DXT5:
        if (s3tc) {
            f.compressed = true;
            // These format values are four-character codes with the digit in the highest byte, so
            // they compare in numeric order: DXT2 and DXT3 take the first branch after DXT1, DXT4
            // and DXT5 the last. The even-numbered formats differ from their neighbours only in
            // premultiplied alpha, not in block layout.
            f.internalFormat = format == D3DFMT_DXT1   ? kCompressedDxt1
                               : format <= D3DFMT_DXT3 ? kCompressedDxt3
                                                       : kCompressedDxt5;
        } else {
            // Without the extension the blocks are unpacked on the CPU by Upload, so the texture
            // is a plain 32-bit one. Such a texture cannot be read back into its original format,
            // which is why ReadBack and WriteBack refuse it.
            f.decode = true;
            f.internalFormat = GL_RGBA8;
            f.format = GL_BGRA;
            f.type = GL_UNSIGNED_BYTE;
        }
        break;
    case D3DFMT_D16:
    case D3DFMT_D16_LOCKABLE:
        f.internalFormat = GL_DEPTH_COMPONENT16;
        f.format = GL_DEPTH_COMPONENT;
        f.type = GL_UNSIGNED_SHORT;
        f.depth = true;
        break;
    case D3DFMT_D24X8:
        f.internalFormat = GL_DEPTH_COMPONENT24;
        f.format = GL_DEPTH_COMPONENT;
        f.type = GL_UNSIGNED_INT;
        f.depth = true;
        break;
    case D3DFMT_D24S8:
        f.internalFormat = GL_DEPTH24_STENCIL8;
        f.format = GL_DEPTH_STENCIL;
        f.type = GL_UNSIGNED_INT_24_8;
        f.depth = true;
        f.stencil = true;
        break;
    case D3DFMT_D32:
        // Storage is floating point while the client type is a 32-bit integer, so OpenGL maps 0 to
        // 0xFFFFFFFF onto the depth range 0 to 1 during transfers.
        f.internalFormat = GL_DEPTH_COMPONENT32F;
        f.format = GL_DEPTH_COMPONENT;
        f.type = GL_UNSIGNED_INT;
        f.depth = true;
        break;
    default:
        return false;
    }
    // The unused bits of an X format can hold anything, so sampling must not return them. Only the
    // identity alpha entry is replaced, which leaves a mapping chosen above as it is.
    if (f.opaque && f.swizzle[3] == GL_ALPHA)
        f.swizzle[3] = GL_ONE;
    if (out)
        *out = f;
    return true;
}

// Drops the cached programs built with a shader that is going away. The key is the pair of vertex
// and fragment id, so both halves are compared. Pointers that GlLinkProgram returned for these
// programs are invalid afterwards.
void GlCore::ForgetShader(uint64_t id)
{
    for (auto it = programs.begin(); it != programs.end();) {
        if (it->first.first == id || it->first.second == id) {
            // A program from a context that no longer exists went with it; its number may belong
            // to something else in the current context, so only live generations are deleted.
            if (it->second.name && Alive(it->second.generation))
                Gl().glDeleteProgram(it->second.name);
            // erase returns the following entry, so the iterator must not be advanced as well on
            // this path.
            it = programs.erase(it);
        } else {
            ++it;
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Texture stores.

GlTextureStore::GlTextureStore(std::shared_ptr<GlCore> deviceCore, GfxFormat textureFormat, uint32_t textureUsage,
                               GfxPool texturePool, uint32_t faceCount, uint32_t levelCount, uint32_t w, uint32_t h)
    : core(std::move(deviceCore)), format(textureFormat), usage(textureUsage), pool(texturePool), faces(faceCount),
      levels(levelCount), width(w), height(h)
{
    GlFormatOf(format, core->s3tc, &gl);
    // Lockable levels live in system memory first; default-pool textures without the dynamic
    // usage (render targets among them) only on the GPU.
    shadowed = !(usage & (D3DUSAGE_RENDERTARGET | D3DUSAGE_DEPTHSTENCIL)) &&
               (pool != D3DPOOL_DEFAULT || (usage & D3DUSAGE_DYNAMIC) != 0);
}

GlTextureStore::~GlTextureStore()
{
    if (name && core->Alive(generation)) {
        core->Gl().glDeleteTextures(1, &name);
        core->Check("glDeleteTextures");
    }
}

// Prepares the bookkeeping and, for shadowed stores, the zeroed system copy; no GL call is made
// here. It has to run before MarkDirty, Shadow or Ensure, which index the arrays sized here.
GfxResult GlTextureStore::Allocate()
{
    // There is one entry per face and level, ordered face first: with 4 levels, face 2 level 1 is
    // entry 2 * 4 + 1 = 9. The same index is used for `dirty` and `shadow` throughout.
    const size_t count = static_cast<size_t>(faces) * levels;
    dirty.assign(count, true);
    anyDirty = true;
    if (!shadowed)
        return D3D_OK;
    try {
        shadow.resize(count);
        for (uint32_t f = 0; f < faces; ++f)
            for (uint32_t l = 0; l < levels; ++l)
                shadow[f * levels + l].assign(
                    static_cast<size_t>(GfxFormatLevelBytes(format, LevelWidth(l), LevelHeight(l))), 0);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    return D3D_OK;
}

uint32_t GlTextureStore::Target() const
{
    return faces == 6 ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D;
}

uint32_t GlTextureStore::FaceTarget(uint32_t face) const
{
    // The six cube face targets are consecutive values in OpenGL, so the face index can be added
    // to the first one.
    return faces == 6 ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + face : GL_TEXTURE_2D;
}

// Gives the system copy of a level, or null when the store is not shadowed or the indices are out
// of range. LockRect turns that null into an invalid call. Writing through the pointer does not
// reach the GPU until MarkDirty is called for the same level.
std::vector<uint8_t>* GlTextureStore::Shadow(uint32_t face, uint32_t level)
{
    if (!shadowed || face >= faces || level >= levels)
        return nullptr;
    return &shadow[face * levels + level];
}

void GlTextureStore::MarkDirty(uint32_t face, uint32_t level)
{
    if (face < faces && level < levels) {
        dirty[face * levels + level] = true;
        anyDirty = true;
    }
}

// Sends one whole level to OpenGL. The caller must have a current context and this texture bound
// on the active unit, as Ensure does. `allocate` defines the level's storage; without it the
// storage must already exist and only its contents are replaced.
void GlTextureStore::Upload(uint32_t face, uint32_t level, bool allocate)
{
    QOpenGLFunctions_3_3_Core& f = core->Gl();
    const GLenum target = FaceTarget(face);
    const auto w = static_cast<GLsizei>(LevelWidth(level));
    const auto h = static_cast<GLsizei>(LevelHeight(level));
    const std::vector<uint8_t>* data = shadowed ? &shadow[face * levels + level] : nullptr;
    // Rows are tightly packed, while OpenGL by default expects each to start at a multiple of 4
    // bytes. A 3 pixel wide row of a 3-byte format takes 9 bytes, and the default would step 12
    // and skew the picture.
    f.glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    if (gl.compressed) {
        const auto size = static_cast<GLsizei>(GfxFormatLevelBytes(format, LevelWidth(level), LevelHeight(level)));
        std::vector<uint8_t> zeros;
        const void* bits = data ? data->data() : nullptr;
        // With no system copy the new level is filled with zeroed blocks so that its contents are
        // defined. The uncompressed path below passes null instead, which reserves storage with
        // undefined texels.
        if (!bits) {
            zeros.assign(static_cast<size_t>(size), 0);
            bits = zeros.data();
        }
        if (allocate)
            f.glCompressedTexImage2D(target, static_cast<GLint>(level), gl.internalFormat, w, h, 0, size, bits);
        else
            f.glCompressedTexSubImage2D(target, static_cast<GLint>(level), 0, 0, w, h, gl.internalFormat, size, bits);
        return;
    }
    // A decoded format without a system copy skips this branch: there is nothing to unpack, and
    // the general path below reserves its 32-bit storage with null data.
    if (gl.decode && data) {
        Image32 decoded;
        PixelConvert::ToArgb(format, data->data(), GfxFormatRowBytes(format, LevelWidth(level)), LevelWidth(level),
                             LevelHeight(level), decoded);
        // An empty result turns into null. When allocating, that still reserves the level; for an
        // update the call is skipped, because a sub-image upload would read from the null address.
        const void* bits = decoded.IsEmpty() ? nullptr : decoded.Bits();
        if (allocate)
            f.glTexImage2D(target, static_cast<GLint>(level), static_cast<GLint>(gl.internalFormat), w, h, 0, GL_BGRA,
                           GL_UNSIGNED_BYTE, bits);
        else if (bits)
            f.glTexSubImage2D(target, static_cast<GLint>(level), 0, 0, w, h, GL_BGRA, GL_UNSIGNED_BYTE, bits);
        return;
    }
    const void* bits = data ? data->data() : nullptr;
    if (allocate)
        f.glTexImage2D(target, static_cast<GLint>(level), static_cast<GLint>(gl.internalFormat), w, h, 0, gl.format,
                       gl.type, bits);
    else if (bits)
        f.glTexSubImage2D(target, static_cast<GLint>(level), 0, 0, w, h, gl.format, gl.type, bits);
}

// Brings the GL texture up to date and returns false only when no context can be made current. A
// missing texture is created with its levels uploaded; an existing one receives just the dirty
// levels. It changes the active texture unit and leaves the texture bound on the upload unit.
bool GlTextureStore::Ensure()
{
    if (!core->Current())
        return false;
    QOpenGLFunctions_3_3_Core& f = core->Gl();
    const bool autogen = (usage & D3DUSAGE_AUTOGENMIPMAP) != 0;
    // The old name is not deleted, only forgotten, since it means nothing in the new context.
    // Shadowed levels get their contents back from system memory; others come back without their
    // former contents.
    if (generation != core->generation)
        name = 0; // made in a context that is gone
    if (name == 0) {
        f.glGenTextures(1, &name);
        generation = core->generation;
        f.glActiveTexture(kUploadUnit);
        f.glBindTexture(Target(), name);
        uint32_t chain = levels;
        // Generated mipmaps run down to 1x1 whatever number of levels the store exposes. The loop
        // halves both sides, stopping each at 1: 256x64 takes 8 steps, so the chain is 9 levels.
        if (autogen) {
            chain = 1;
            for (uint32_t w = width, h = height; w > 1 || h > 1; w = std::max(1u, w / 2), h = std::max(1u, h / 2))
                ++chain;
        }
        f.glTexParameteri(Target(), GL_TEXTURE_BASE_LEVEL, 0);
        // The highest level is an index, hence chain - 1. Left at OpenGL's default of 1000, a
        // texture with a shorter chain would count as incomplete under mipmapped filtering and
        // sample as black.
        f.glTexParameteri(Target(), GL_TEXTURE_MAX_LEVEL, static_cast<GLint>(chain - 1));
        f.glTexParameteriv(Target(), GL_TEXTURE_SWIZZLE_RGBA, gl.swizzle);
        f.glTexParameteri(Target(), GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        f.glTexParameteri(Target(), GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        for (uint32_t face = 0; face < faces; ++face)
            for (uint32_t level = 0; level < levels; ++level)
                Upload(face, level, true);
        // Generation has to follow the uploads, as it derives the smaller levels from level 0.
        if (autogen && !gl.compressed)
            f.glGenerateMipmap(Target());
        std::fill(dirty.begin(), dirty.end(), false);
        anyDirty = false;
        core->Check("texture creation");
        return true;
    }
    // Levels are sent whole, even after a lock of a small rectangle, because only a flag per level
    // is kept. `anyDirty` spares the scan when nothing has changed.
    if (anyDirty) {
        f.glActiveTexture(kUploadUnit);
        f.glBindTexture(Target(), name);
        for (uint32_t face = 0; face < faces; ++face) {
            for (uint32_t level = 0; level < levels; ++level) {
                if (dirty[face * levels + level])
                    Upload(face, level, false);
            }
        }
        if (autogen && !gl.compressed)
            f.glGenerateMipmap(Target());
        std::fill(dirty.begin(), dirty.end(), false);
        anyDirty = false;
        core->Check("texture upload");
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Surfaces.

GlSurface::GlSurface(GfxObject* owner, GlTextureStore* textureStore, uint32_t faceIndex, uint32_t levelIndex,
                     const GfxSurfaceDesc& description, bool canLock)
    : core(textureStore->core), desc(description), gl(textureStore->gl), kind(Kind::Level), container(owner),
      store(textureStore), face(faceIndex), level(levelIndex), lockable(canLock)
{
}

GlSurface::GlSurface(std::shared_ptr<GlCore> deviceCore, Kind surfaceKind, const GfxSurfaceDesc& description,
                     bool canLock, bool countsAsDefault)
    : core(std::move(deviceCore)), desc(description), kind(surfaceKind), lockable(canLock),
      countedDefault(countsAsDefault)
{
    GlFormatOf(desc.Format, core->s3tc, &gl);
    if (countedDefault)
        ++core->defaultPoolObjects;
}

// A surface that is a texture level has no GL name of its own, so releasing does nothing for it;
// the texture object belongs to the store.
GlSurface::~GlSurface()
{
    ReleaseGl();
    if (countedDefault)
        --core->defaultPoolObjects;
}

// Frees the surface's own GL object. Clearing the name makes a second call harmless and lets
// Storage create a new object later, though the former contents are lost.
void GlSurface::ReleaseGl()
{
    if (!name)
        return;
    if (core->Alive(generation)) {
        if (kind == Kind::Renderbuffer)
            core->Gl().glDeleteRenderbuffers(1, &name);
        else
            core->Gl().glDeleteTextures(1, &name);
        core->Check("surface release");
    }
    name = 0;
}

GfxResult GlSurface::Allocate()
{
    if (kind != Kind::Memory)
        return D3D_OK; // the GL side is made on first use
    // The size is worked out in 64 bits and compared with the limit before it is narrowed to
    // size_t, so an oversized request cannot wrap to a small allocation.
    const uint64_t size = GfxFormatLevelBytes(desc.Format, desc.Width, desc.Height);
    if (size == 0 || size > kGfxMaxResourceBytes)
        return E_OUTOFMEMORY;
    try {
        memory.assign(static_cast<size_t>(size), 0);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    return D3D_OK;
}

GfxResult GlSurface::GetDevice(GfxDevice** device)
{
    return DeviceOf(core, device);
}

GfxResult GlSurface::GetDesc(GfxSurfaceDesc* out)
{
    if (!out)
        return D3DERR_INVALIDCALL;
    *out = desc;
    return D3D_OK;
}

// Gives the caller a pointer into system memory: the texture's shadow, the surface's own memory,
// or a temporary read-back copy. One lock at a time is allowed, and the result is zeroed first so
// that a failed lock leaves no stale pointer behind.
GfxResult GlSurface::LockRect(GfxLockedRect* locked, const GfxRect* rect, uint32_t flags)
{
    if (!locked)
        return D3DERR_INVALIDCALL;
    *locked = GfxLockedRect{};
    if (!lockable || isLocked || GfxFailed(GfxCheckSurfaceLock(desc.Usage, flags)))
        return D3DERR_INVALIDCALL;
    std::vector<uint8_t>* bytes = nullptr;
    switch (kind) {
    case Kind::Level:
        bytes = store->Shadow(face, level);
        break;
    case Kind::Memory:
        bytes = &memory;
        break;
    case Kind::Texture:
    case Kind::Renderbuffer:
        // A lockable GPU surface: the caller works on a copy that goes back on UnlockRect.
        if (!ReadBack(&memory)) {
            const uint64_t size = GfxFormatLevelBytes(desc.Format, desc.Width, desc.Height);
            if (size == 0 || size > kGfxMaxResourceBytes)
                return D3DERR_INVALIDCALL;
            memory.assign(static_cast<size_t>(size), 0);
        }
        bytes = &memory;
        break;
    }
    // This is a texture level without a system copy, such as one of a render target.
    if (!bytes)
        return D3DERR_INVALIDCALL;
    GfxResult r = LockBytes(*bytes, desc, rect, flags, locked);
    if (GfxFailed(r))
        return r;
    isLocked = true;
    // The flags are kept because UnlockRect takes none and must know whether the lock was
    // read-only.
    lockFlags = flags;
    return D3D_OK;
}

GfxResult GlSurface::UnlockRect()
{
    if (!isLocked)
        return D3DERR_INVALIDCALL;
    // Cleared before the read-only test, so that a read-only lock also ends here. Skipping the
    // rest for it avoids an upload of unchanged data.
    isLocked = false;
    if (lockFlags & D3DLOCK_READONLY)
        return D3D_OK;
    switch (kind) {
    case Kind::Level:
        // Only flagged here; the upload waits for the store's next Ensure, so several locks before
        // it cost one transfer per level.
        store->MarkDirty(face, level);
        break;
    case Kind::Texture:
    case Kind::Renderbuffer:
        WriteBack(memory);
        memory.clear();
        memory.shrink_to_fit();
        break;
    case Kind::Memory:
        break;
    }
    return D3D_OK;
}

// Tells where the surface lives in OpenGL so that it can be attached to a framebuffer, creating it
// if needed. Returns false for plain memory surfaces and when no context is available; `out` must
// then not be used.
bool GlSurface::Storage(GlStorage* out)
{
    switch (kind) {
    case Kind::Memory:
        return false;
    case Kind::Level:
        // Ensure also uploads pending writes, so whoever attaches the level sees what was last
        // unlocked.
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
    if (!core->Current())
        return false;
    QOpenGLFunctions_3_3_Core& f = core->Gl();
    if (generation != core->generation)
        name = 0;
    if (name == 0) {
        generation = core->generation;
        if (kind == Kind::Renderbuffer) {
            f.glGenRenderbuffers(1, &name);
            f.glBindRenderbuffer(GL_RENDERBUFFER, name);
            // The multisample type is used as the sample count, since the enumeration's values
            // equal it: 4 samples is the value 4. The value 0 for no multisampling gives ordinary
            // storage.
            f.glRenderbufferStorageMultisample(GL_RENDERBUFFER, static_cast<GLsizei>(desc.MultiSampleType),
                                               gl.internalFormat, static_cast<GLsizei>(desc.Width),
                                               static_cast<GLsizei>(desc.Height));
            f.glBindRenderbuffer(GL_RENDERBUFFER, 0);
        } else {
            f.glGenTextures(1, &name);
            f.glActiveTexture(kUploadUnit);
            f.glBindTexture(GL_TEXTURE_2D, name);
            // The texture has a single level, and capping the chain there keeps it complete
            // whatever minifying filter is used.
            f.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
            f.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
            f.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
            f.glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, gl.swizzle);
            f.glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(gl.internalFormat), static_cast<GLsizei>(desc.Width),
                           static_cast<GLsizei>(desc.Height), 0, gl.format, gl.type, nullptr);
        }
        core->Check("surface creation");
    }
    out->target = kind == Kind::Renderbuffer ? GL_RENDERBUFFER : GL_TEXTURE_2D;
    out->name = name;
    out->level = 0;
    out->renderbuffer = kind == Kind::Renderbuffer;
    return true;
}

namespace {

void Attach(QOpenGLFunctions_3_3_Core& f, GLenum framebuffer, GLenum attachment, const GlStorage& s)
{
    if (s.renderbuffer)
        f.glFramebufferRenderbuffer(framebuffer, attachment, GL_RENDERBUFFER, s.name);
    else
        f.glFramebufferTexture2D(framebuffer, attachment, s.target, s.name, s.level);
}

// Chooses the attachment point from the format. A depth format with stencil needs the combined
// point, or its stencil part would not be attached.
GLenum AttachmentOf(const GlFormat& gl)
{
    if (gl.stencil)
        return GL_DEPTH_STENCIL_ATTACHMENT;
    return gl.depth ? GL_DEPTH_ATTACHMENT : GL_COLOR_ATTACHMENT0;
}

} // namespace

// Copies the surface into `bytes` in the layout of its own format. Memory and shadowed levels are
// plain copies; the rest goes through a temporary framebuffer. Rows keep OpenGL's order, the same
// one uploads use, so a picture survives a round trip without flipping.
bool GlSurface::ReadBack(std::vector<uint8_t>* bytes)
{
    if (kind == Kind::Memory) {
        *bytes = memory;
        return true;
    }
    // The shadow can stand for the texture because shadowed stores exclude render targets and
    // depth surfaces, so drawing does not change them.
    if (kind == Kind::Level && store->Shadowed()) {
        *bytes = *store->Shadow(face, level);
        return true;
    }
    // The GL storage of these formats no longer matches the layout the descriptor promises, so a
    // pixel read could not produce it.
    if (gl.compressed || gl.decode)
        return false;
    GlStorage s;
    if (!Storage(&s))
        return false;
    const uint64_t size = GfxFormatLevelBytes(desc.Format, desc.Width, desc.Height);
    if (size == 0 || size > kGfxMaxResourceBytes)
        return false;
    bytes->assign(static_cast<size_t>(size), 0);
    QOpenGLFunctions_3_3_Core& f = core->Gl();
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
        // The plain buffer has the same internal format and size as the source, because a
        // multisampled blit may neither scale nor convert depth formats.
        f.glRenderbufferStorage(GL_RENDERBUFFER, gl.internalFormat, w, h);
        f.glGenFramebuffers(1, &resolveFbo);
        f.glBindFramebuffer(GL_DRAW_FRAMEBUFFER, resolveFbo);
        f.glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, AttachmentOf(gl), GL_RENDERBUFFER, resolved);
        const GLbitfield mask =
            gl.depth ? (GL_DEPTH_BUFFER_BIT | (gl.stencil ? GL_STENCIL_BUFFER_BIT : 0)) : GL_COLOR_BUFFER_BIT;
        // The scissor test also clips blits, and one left on by earlier drawing would resolve only
        // part of the picture.
        f.glDisable(GL_SCISSOR_TEST);
        // Nearest filtering is the only kind allowed for depth and stencil, and with equal
        // rectangles nothing is filtered anyway.
        f.glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, mask, GL_NEAREST);
        f.glBindFramebuffer(GL_READ_FRAMEBUFFER, resolveFbo);
    }
    if (!gl.depth)
        f.glReadBuffer(GL_COLOR_ATTACHMENT0);
    // As with uploads, rows are packed without padding; the default alignment of 4 could write
    // past the end of `bytes` for narrow 1- to 3-byte formats.
    f.glPixelStorei(GL_PACK_ALIGNMENT, 1);
    f.glReadPixels(0, 0, w, h, gl.format, gl.type, bytes->data());
    f.glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    f.glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    f.glDeleteFramebuffers(1, &fbo);
    if (resolveFbo)
        f.glDeleteFramebuffers(1, &resolveFbo);
    if (resolved)
        f.glDeleteRenderbuffers(1, &resolved);
    core->Check("read-back");
    if (desc.Format == D3DFMT_D24X8) {
        // Read as 32-bit fractions; the layer keeps 24 bits of depth above an unused byte.
        for (size_t i = 0; i + 4 <= bytes->size(); i += 4) {
            uint32_t v;
            std::memcpy(&v, bytes->data() + i, 4);
            // OpenGL widens the 24-bit depth to 32 bits, so the low byte carries no layer data.
            // 0x123456FF is stored as 0x12345600.
            v &= 0xFFFFFF00u;
            std::memcpy(bytes->data() + i, &v, 4);
        }
    }
    MarkOpaque(desc.Format, *bytes);
    // Framebuffer bindings, the scissor test and the pack alignment were changed here behind the
    // device's back, so it is told that its view of the GL state is out of date.
    if (core->device)
        core->device->MarkGlStateDirty();
    return true;
}

// Replaces the contents of a memory surface or of a stand-alone texture, the latter directly on
// the GPU. Other kinds return false, as do compressed and decoded formats.
bool GlSurface::WriteBack(const std::vector<uint8_t>& bytes)
{
    if (kind == Kind::Memory) {
        memory = bytes;
        return true;
    }
    if (kind != Kind::Texture || gl.compressed || gl.decode)
        return false;
    // OpenGL takes the length from the surface size and not from the vector, so anything but an
    // exact match is turned away.
    if (bytes.size() != GfxFormatLevelBytes(desc.Format, desc.Width, desc.Height))
        return false;
    GlStorage s;
    if (!Storage(&s))
        return false;
    QOpenGLFunctions_3_3_Core& f = core->Gl();
    f.glActiveTexture(kUploadUnit);
    f.glBindTexture(GL_TEXTURE_2D, s.name);
    f.glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    f.glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, static_cast<GLsizei>(desc.Width), static_cast<GLsizei>(desc.Height),
                      gl.format, gl.type, bytes.data());
    core->Check("write-back");
    return true;
}

// ---------------------------------------------------------------------------------------------
// Textures.

GlTexture::GlTexture(std::shared_ptr<GlCore> deviceCore, GfxPool texturePool)
    : core(std::move(deviceCore)), pool(texturePool)
{
    // Counted for the lifetime of the object; the destructor tests the same pool, which is fixed
    // at construction, so the count stays balanced.
    if (pool == D3DPOOL_DEFAULT)
        ++core->defaultPoolObjects;
}

GlTexture::~GlTexture()
{
    // The level surfaces hold a raw pointer to the store, so they have to go first.
    levels.clear();
    store.reset();
    if (pool == D3DPOOL_DEFAULT)
        --core->defaultPoolObjects;
}

// Creates the store and one surface per level; meant to be called once, straight after
// construction, because surfaces are appended. If allocation fails, no level exists and the
// accessors below reject every index.
GfxResult GlTexture::Build(uint32_t width, uint32_t height, uint32_t levelCount, uint32_t usage, GfxFormat format)
{
    store = std::make_unique<GlTextureStore>(core, format, usage, pool, 1, levelCount, width, height);
    GfxResult r = store->Allocate();
    if (GfxFailed(r))
        return r;
    // Lockability follows from usage and pool and is the same for each level, so it is worked out
    // once.
    const bool lockable = GfxTextureLevelsLockable(usage, pool);
    for (uint32_t i = 0; i < levelCount; ++i) {
        GfxSurfaceDesc d;
        d.Format = format;
        d.Type = D3DRTYPE_SURFACE;
        d.Usage = usage;
        d.Pool = pool;
        d.Width = store->LevelWidth(i);
        d.Height = store->LevelHeight(i);
        levels.push_back(std::make_unique<GlSurface>(this, store.get(), 0, i, d, lockable));
    }
    return D3D_OK;
}

GfxResult GlTexture::GetDevice(GfxDevice** device)
{
    return DeviceOf(core, device);
}

GfxResult GlTexture::GetLevelDesc(uint32_t level, GfxSurfaceDesc* desc)
{
    if (level >= levels.size())
        return D3DERR_INVALIDCALL;
    return levels[level]->GetDesc(desc);
}

GfxResult GlTexture::GetSurfaceLevel(uint32_t level, GfxSurface** surface)
{
    if (!surface)
        return D3DERR_INVALIDCALL;
    *surface = nullptr;
    if (level >= levels.size())
        return D3DERR_INVALIDCALL;
    *surface = levels[level].get();
    (*surface)->AddRef();
    return D3D_OK;
}

GfxResult GlTexture::LockRect(uint32_t level, GfxLockedRect* locked, const GfxRect* rect, uint32_t flags)
{
    // The surface clears the result itself when it refuses a lock; with no surface to ask, it has
    // to be done here so that the caller finds a null pointer in both cases.
    if (level >= levels.size()) {
        if (locked)
            *locked = GfxLockedRect{};
        return D3DERR_INVALIDCALL;
    }
    return levels[level]->LockRect(locked, rect, flags);
}

GfxResult GlTexture::UnlockRect(uint32_t level)
{
    if (level >= levels.size())
        return D3DERR_INVALIDCALL;
    return levels[level]->UnlockRect();
}

GlCubeTexture::GlCubeTexture(std::shared_ptr<GlCore> deviceCore, GfxPool texturePool)
    : core(std::move(deviceCore)), pool(texturePool)
{
    if (pool == D3DPOOL_DEFAULT)
        ++core->defaultPoolObjects;
}

GlCubeTexture::~GlCubeTexture()
{
    for (auto& face : faces)
        face.clear();
    store.reset();
    if (pool == D3DPOOL_DEFAULT)
        --core->defaultPoolObjects;
}

GfxResult GlCubeTexture::Build(uint32_t edge, uint32_t levelCount, uint32_t usage, GfxFormat format)
{
    // The face count of 6 is what makes the store use cube map targets; both sides are the edge
    // length.
    store = std::make_unique<GlTextureStore>(core, format, usage, pool, 6, levelCount, edge, edge);
    GfxResult r = store->Allocate();
    if (GfxFailed(r))
        return r;
    const bool lockable = GfxTextureLevelsLockable(usage, pool);
    for (uint32_t f = 0; f < 6; ++f) {
        for (uint32_t i = 0; i < levelCount; ++i) {
            GfxSurfaceDesc d;
            d.Format = format;
            d.Type = D3DRTYPE_SURFACE;
            d.Usage = usage;
            d.Pool = pool;
            d.Width = d.Height = store->LevelWidth(i);
            faces[f].push_back(std::make_unique<GlSurface>(this, store.get(), f, i, d, lockable));
        }
    }
    return D3D_OK;
}

GfxResult GlCubeTexture::GetDevice(GfxDevice** device)
{
    return DeviceOf(core, device);
}

// The six faces are built with the same levels, so the first one answers for the others.
GfxResult GlCubeTexture::GetLevelDesc(uint32_t level, GfxSurfaceDesc* desc)
{
    if (level >= faces[0].size())
        return D3DERR_INVALIDCALL;
    return faces[0][level]->GetDesc(desc);
}

GlSurface* GlCubeTexture::Level(GfxCubeFace face, uint32_t level) const
{
    // The cast to unsigned turns a negative face into a large number, so one comparison covers
    // both ends. The face has to be tested before it is used as an index.
    if (static_cast<uint32_t>(face) >= 6 || level >= faces[face].size())
        return nullptr;
    return faces[face][level].get();
}

GfxResult GlCubeTexture::GetCubeMapSurface(GfxCubeFace face, uint32_t level, GfxSurface** surface)
{
    if (!surface)
        return D3DERR_INVALIDCALL;
    *surface = nullptr;
    GlSurface* s = Level(face, level);
    if (!s)
        return D3DERR_INVALIDCALL;
    *surface = s;
    s->AddRef();
    return D3D_OK;
}

GfxResult GlCubeTexture::LockRect(GfxCubeFace face, uint32_t level, GfxLockedRect* locked, const GfxRect* rect,
                                  uint32_t flags)
{
    GlSurface* s = Level(face, level);
    if (!s) {
        if (locked)
            *locked = GfxLockedRect{};
        return D3DERR_INVALIDCALL;
    }
    return s->LockRect(locked, rect, flags);
}

GfxResult GlCubeTexture::UnlockRect(GfxCubeFace face, uint32_t level)
{
    GlSurface* s = Level(face, level);
    return s ? s->UnlockRect() : D3DERR_INVALIDCALL;
}

// ---------------------------------------------------------------------------------------------
// Buffers.

GlBufferStore::~GlBufferStore()
{
    if (name && core->Alive(generation)) {
        core->Gl().glDeleteBuffers(1, &name);
        core->Check("glDeleteBuffers");
    }
}

GfxResult GlBufferStore::Allocate(uint32_t length)
{
    try {
        bytes.assign(length, 0);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    return D3D_OK;
}

// Returns a pointer into the system copy, which every buffer has whatever its pool. Locks may be
// nested; the pointer stays valid after Unlock as long as Allocate is not called again.
GfxResult GlBufferStore::Lock(uint32_t offset, uint32_t size, void** data, uint32_t flags)
{
    if (!data)
        return D3DERR_INVALIDCALL;
    *data = nullptr;
    const GfxResult r = GfxCheckBufferLock(static_cast<uint32_t>(bytes.size()), usage, offset, &size, flags);
    if (GfxFailed(r))
        return r;
    // A discard overwrites the whole buffer, not only the locked range, so data outside that range
    // must be written again too.
    if (flags & D3DLOCK_DISCARD)
        std::fill(bytes.begin(), bytes.end(), kGfxDiscardedByte);
    ++lockCount;
    if (!(flags & D3DLOCK_READONLY))
        writeLocked = true;
    *data = bytes.data() + offset;
    return D3D_OK;
}

GfxResult GlBufferStore::Unlock()
{
    if (lockCount == 0)
        return D3DERR_INVALIDCALL;
    // The upload is requested only when the last lock ends and at least one of them could write.
    // With a read-only and a writing lock open, the first Unlock lowers the count to 1 and the
    // second sets `dirty`.
    if (--lockCount == 0 && writeLocked) {
        dirty = true;
        writeLocked = false;
    }
    return D3D_OK;
}

// Returns the GL buffer with current contents, or 0 when no context is available. After a context
// change a new buffer is filled from the system copy, so vertex and index data survive it.
uint32_t GlBufferStore::Ensure()
{
    if (!core->Current())
        return 0;
    QOpenGLFunctions_3_3_Core& f = core->Gl();
    if (generation != core->generation)
        name = 0;
    if (name == 0) {
        f.glGenBuffers(1, &name);
        generation = core->generation;
        // A new name has no storage yet, so the upload below must run even if nothing was written
        // since the last one.
        dirty = true;
    }
    if (dirty) {
        // The copy target leaves the vertex array's bindings alone.
        f.glBindBuffer(GL_COPY_WRITE_BUFFER, name);
        // The whole buffer is replaced each time, however small the locked range was. The usage
        // hint follows the dynamic flag the buffer was created with.
        f.glBufferData(GL_COPY_WRITE_BUFFER, static_cast<GLsizeiptr>(bytes.size()), bytes.data(),
                       (usage & D3DUSAGE_DYNAMIC) ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW);
        f.glBindBuffer(GL_COPY_WRITE_BUFFER, 0);
        dirty = false;
        core->Check("buffer upload");
    }
    return name;
}

GlVertexBuffer::GlVertexBuffer(std::shared_ptr<GlCore> deviceCore, uint32_t usage, uint32_t vertexFormat, GfxPool pool)
    : store(std::move(deviceCore)), vertexFvf(vertexFormat)
{
    store.usage = usage;
    store.pool = pool;
    if (pool == D3DPOOL_DEFAULT)
        ++store.core->defaultPoolObjects;
}

GlVertexBuffer::~GlVertexBuffer()
{
    if (store.pool == D3DPOOL_DEFAULT)
        --store.core->defaultPoolObjects;
}

GfxResult GlVertexBuffer::GetDevice(GfxDevice** device)
{
    return DeviceOf(store.core, device);
}

GfxResult GlVertexBuffer::GetDesc(GfxVertexBufferDesc* desc)
{
    if (!desc)
        return D3DERR_INVALIDCALL;
    desc->Format = D3DFMT_VERTEXDATA;
    desc->Type = D3DRTYPE_VERTEXBUFFER;
    desc->Usage = store.usage;
    desc->Pool = store.pool;
    desc->Size = static_cast<uint32_t>(store.bytes.size());
    desc->FVF = vertexFvf;
    return D3D_OK;
}

GlIndexBuffer::GlIndexBuffer(std::shared_ptr<GlCore> deviceCore, uint32_t usage, GfxFormat indexFormat, GfxPool pool)
    : store(std::move(deviceCore)), format(indexFormat)
{
    store.usage = usage;
    store.pool = pool;
    if (pool == D3DPOOL_DEFAULT)
        ++store.core->defaultPoolObjects;
}

GlIndexBuffer::~GlIndexBuffer()
{
    if (store.pool == D3DPOOL_DEFAULT)
        --store.core->defaultPoolObjects;
}

GfxResult GlIndexBuffer::GetDevice(GfxDevice** device)
{
    return DeviceOf(store.core, device);
}

GfxResult GlIndexBuffer::GetDesc(GfxIndexBufferDesc* desc)
{
    if (!desc)
        return D3DERR_INVALIDCALL;
    desc->Format = format;
    desc->Type = D3DRTYPE_INDEXBUFFER;
    desc->Usage = store.usage;
    desc->Pool = store.pool;
    desc->Size = static_cast<uint32_t>(store.bytes.size());
    return D3D_OK;
}

// Reads one index from the system copy and widens it to 32 bits. `i` must be below the number of
// indices, as it is not checked here. With 16-bit indices, entry 3 is taken from bytes 6 and 7.
uint32_t GlIndexBuffer::IndexAt(uint32_t i) const
{
    if (IndexSize() == 4) {
        uint32_t v;
        std::memcpy(&v, store.bytes.data() + static_cast<size_t>(i) * 4, 4);
        return v;
    }
    uint16_t v;
    std::memcpy(&v, store.bytes.data() + static_cast<size_t>(i) * 2, 2);
    return v;
}

GfxResult GlVertexDeclaration::GetDevice(GfxDevice** device)
{
    return DeviceOf(core, device);
}

// Can be called twice: first with a null `out` to learn the number of elements, then with an array
// of at least that size. The incoming value of `count` is not read as a capacity.
GfxResult GlVertexDeclaration::GetDeclaration(GfxVertexElement* out, uint32_t* count)
{
    if (!count)
        return D3DERR_INVALIDCALL;
    if (out)
        std::copy(elements.begin(), elements.end(), out);
    *count = static_cast<uint32_t>(elements.size());
    return D3D_OK;
}

// ---------------------------------------------------------------------------------------------
// Shaders and programs.

GlShader::GlShader(std::shared_ptr<GlCore> deviceCore, GfxEffectShaderDesc description)
    : GfxEffectShader(std::move(description)), core(std::move(deviceCore)), id(core->nextShaderId++)
{
}

GlShader::~GlShader()
{
    // Cached programs go first, while the id still identifies this shader. Ids are taken from a
    // running counter in the core, so a later shader does not match old entries.
    core->ForgetShader(id);
    if (name && core->Alive(generation))
        core->Gl().glDeleteShader(name);
}

// Compiles the shader once per context and returns whether that worked. Log() then holds the
// compiler's messages, which can include warnings even on success.
bool GlShader::Ensure()
{
    if (!core->Current())
        return false;
    // A failed compilation also has a name, so its result is repeated here rather than compiling
    // the same source again on each call.
    if (generation == core->generation && name)
        return compiled;
    QOpenGLFunctions_3_3_Core& f = core->Gl();
    generation = core->generation;
    name = f.glCreateShader(Stage() == GfxEffectStage::Vertex ? GL_VERTEX_SHADER : GL_FRAGMENT_SHADER);
    const char* text = Desc().source.c_str();
    const auto length = static_cast<GLint>(Desc().source.size());
    f.glShaderSource(name, 1, &text, &length);
    f.glCompileShader(name);
    GLint status = GL_FALSE;
    f.glGetShaderiv(name, GL_COMPILE_STATUS, &status);
    compiled = status == GL_TRUE;
    GLint logLength = 0;
    f.glGetShaderiv(name, GL_INFO_LOG_LENGTH, &logLength);
    log.clear();
    // The reported length includes the terminating zero, so 1 means an empty log. The string is
    // cut at that zero afterwards, or it would end in an embedded null character.
    if (logLength > 1) {
        std::string text2(static_cast<size_t>(logLength), '\0');
        f.glGetShaderInfoLog(name, logLength, nullptr, text2.data());
        text2.resize(std::strlen(text2.c_str()));
        log = std::move(text2);
    }
    core->Check("shader compilation");
    return compiled;
}

GlProgram* GlLinkProgram(GlCore& core, GlShader* vertex, GlShader* fragment, std::string* log)
{
    if (!vertex || !fragment || !core.Current())
        return nullptr;
    // The key is built from ids and not from addresses, because a new shader may be given the
    // address of a deleted one.
    const auto key = std::make_pair(vertex->Id(), fragment->Id());
    auto found = core.programs.find(key);
    // A failed link is cached as well: the stored log is repeated and null returned without
    // another attempt. An entry from an earlier context does not count and is rebuilt below.
    if (found != core.programs.end() && found->second.generation == core.generation) {
        if (!found->second.linked && log)
            *log = found->second.log;
        return found->second.linked ? &found->second : nullptr;
    }
    // The entry is taken, reset and stamped before anything can fail, so each failure below leaves
    // a record that the lookup above finds next time. The returned pointer refers to this entry
    // inside the core's cache.
    GlProgram& p = core.programs[key];
    p = GlProgram{};
    p.generation = core.generation;
    // Both shaders are compiled before either result is tested, so that the log names the problems
    // of both.
    const bool vsOk = vertex->Ensure();
    const bool fsOk = fragment->Ensure();
    if (!vsOk || !fsOk) {
        p.log = (vsOk ? std::string() : vertex->Desc().name + ": " + vertex->Log()) +
                (fsOk ? std::string() : fragment->Desc().name + ": " + fragment->Log());
        if (log)
            *log = p.log;
        return nullptr;
    }
    QOpenGLFunctions_3_3_Core& f = core.Gl();
    p.name = f.glCreateProgram();
    f.glAttachShader(p.name, vertex->Name());
    f.glAttachShader(p.name, fragment->Name());
    f.glLinkProgram(p.name);
    GLint status = GL_FALSE;
    f.glGetProgramiv(p.name, GL_LINK_STATUS, &status);
    // Once linked, the program no longer needs the shaders. Detaching lets each shader object be
    // freed when its owner deletes it; while attached it would only be marked for deletion.
    f.glDetachShader(p.name, vertex->Name());
    f.glDetachShader(p.name, fragment->Name());
    if (status != GL_TRUE) {
        GLint logLength = 0;
        f.glGetProgramiv(p.name, GL_INFO_LOG_LENGTH, &logLength);
        if (logLength > 1) {
            std::string text(static_cast<size_t>(logLength), '\0');
            f.glGetProgramInfoLog(p.name, logLength, nullptr, text.data());
            text.resize(std::strlen(text.c_str()));
            p.log = std::move(text);
        }
        if (log)
            *log = p.log;
        // The entry stays in the cache without a GL object; the zero name keeps ForgetShader from
        // deleting it again.
        f.glDeleteProgram(p.name);
        p.name = 0;
        core.Check("program link");
        return nullptr;
    }
    p.linked = true;
    // glUniform1i acts on the program in use, so the program must be bound before the sampler
    // units are assigned below.
    f.glUseProgram(p.name);
    // Enters one constant into the uniform table, or, for a sampler, binds it for good to the
    // texture unit with its register number. The vertex constants are added first, so for a name
    // in both stages the vertex entry is the one kept.
    auto add = [&](const GfxEffectConstant& c, bool fromVertex) {
        for (const GlProgram::Uniform& u : p.uniforms) {
            if (u.constant.name == c.name)
                return; // both stages use it: the vertex registers give its value
        }
        const GLint location = f.glGetUniformLocation(p.name, c.name.c_str());
        if (location < 0)
            return; // declared, but not used by the linked program
        if (c.set == GfxEffectRegisterSet::Sampler) {
            // This value is part of the program's state and lasts until the program is linked
            // again, so samplers need no entry in `uniforms`.
            f.glUniform1i(location, static_cast<GLint>(c.registerIndex));
            p.samplers.emplace_back(c.registerIndex, c.type == GfxEffectValueType::SamplerCube);
            return;
        }
        p.uniforms.push_back(GlProgram::Uniform{location, c, fromVertex});
    };
    for (const GfxEffectConstant& c : vertex->Desc().constants)
        add(c, true);
    for (const GfxEffectConstant& c : fragment->Desc().constants)
        add(c, false);
    // Either location is -1 when the linked program does not use that uniform; OpenGL silently
    // ignores writes to -1.
    p.viewportLocation = f.glGetUniformLocation(p.name, "gfx_Viewport");
    p.alphaTestLocation = f.glGetUniformLocation(p.name, "gfx_AlphaTest");
    f.glUseProgram(0);
    core.Check("program link");
    // The program binding was changed and set to none here, so the device must not rely on the
    // program it had bound before.
    if (core.device)
        core.device->MarkGlStateDirty();
    return &p;
}
