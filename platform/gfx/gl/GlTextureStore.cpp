/*
 * Mirrors a texture's levels into a GL texture that is made on first use. Allocate must run first,
 * since it sizes the dirty flags and the system-memory buffers the other methods index. A writer
 * changes the bytes behind Shadow and calls MarkDirty; the next Ensure uploads what is flagged.
 * Ensure creates the texture with all its levels when it has no name in the current context, and
 * otherwise sends only the dirty levels, both through Upload.
 */
#include "platform/gfx/gl/GlTextureStore.h"

#include <QOpenGLFunctions_3_3_Core>

#include "platform/gfx/Image32.h"
#include "platform/gfx/GfxResourceChecks.h"
#include "platform/gfx/PixelConvert.h"
#include "platform/gfx/gl/GlCore.h"

namespace {

// Uploads bind textures on a unit of their own, above the units drawing uses.
constexpr GLenum kUploadUnit = GL_TEXTURE0 + 16;

} // namespace

GlTextureStore::GlTextureStore(std::shared_ptr<GlCore> deviceCore, const GfxTextureShape& textureShape)
    : core(std::move(deviceCore)), shape(textureShape)
{
    GlFormatOf(shape.format, core->s3tc, &gl);
    // Lockable levels live in system memory first; default-pool textures without the dynamic
    // usage (render targets among them) only on the GPU.
    shadowed = !(shape.usage & (D3DUSAGE_RENDERTARGET | D3DUSAGE_DEPTHSTENCIL)) &&
               (shape.pool != D3DPOOL_DEFAULT || (shape.usage & D3DUSAGE_DYNAMIC) != 0);
}

GlTextureStore::~GlTextureStore()
{
    // Names belong to a context, so the delete is made only while the core reports this generation
    // alive; a stale number could denote another object in a newer context.
    if (name && core->Alive(generation)) {
        core->Gl().glDeleteTextures(1, &name);
        core->Check("glDeleteTextures");
    }
}

GfxResult GlTextureStore::Allocate()
{
    // Levels lie flat as face * levels + level: a cube of 4 levels has 24 entries, and face 2,
    // level 1 is entry 9.
    const size_t count = static_cast<size_t>(shape.faces) * shape.levels;
    dirty.assign(count, true);
    anyDirty = true;
    if (!shadowed)
        return D3D_OK;
    shadow.resize(count);
    for (uint32_t f = 0; f < shape.faces; ++f) {
        for (uint32_t l = 0; l < shape.levels; ++l) {
            // On failure the buffers already made stay in the vector until the store is destroyed.
            const GfxResult r = GfxAllocate(shadow[f * shape.levels + l],
                                            GfxFormatLevelBytes(shape.format, LevelWidth(l), LevelHeight(l)));
            if (GfxFailed(r))
                return r;
        }
    }
    return D3D_OK;
}

uint32_t GlTextureStore::Target() const
{
    return shape.faces == 6 ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D;
}

uint32_t GlTextureStore::FaceTarget(uint32_t face) const
{
    // The cube face constants are consecutive, so face 3 gives the negative Y target. Images are
    // specified per face, while binding and parameters take the whole texture's Target.
    return shape.faces == 6 ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + face : GL_TEXTURE_2D;
}

std::vector<uint8_t>* GlTextureStore::Shadow(uint32_t face, uint32_t level)
{
    // Callers must be ready for null, both from a texture without system-memory levels and from
    // indices out of range.
    if (!shadowed || face >= shape.faces || level >= shape.levels)
        return nullptr;
    return &shadow[face * shape.levels + level];
}

void GlTextureStore::MarkDirty(uint32_t face, uint32_t level)
{
    // Indices out of range are ignored. The summary flag must be set along with the level's own,
    // or Ensure would never look at the level.
    if (face < shape.faces && level < shape.levels) {
        dirty[face * shape.levels + level] = true;
        anyDirty = true;
    }
}

// Expects the texture to be bound on the active unit, as Ensure leaves it. With allocate the
// level's storage is defined; without it the storage must already exist and only its contents are
// replaced.
void GlTextureStore::Upload(uint32_t face, uint32_t level, bool allocate)
{
    QOpenGLFunctions_3_3_Core& f = core->Gl();
    const GLenum target = FaceTarget(face);
    const auto w = static_cast<GLsizei>(LevelWidth(level));
    const auto h = static_cast<GLsizei>(LevelHeight(level));
    const std::vector<uint8_t>* data = shadowed ? &shadow[face * shape.levels + level] : nullptr;
    // Rows are packed without padding. At GL's default alignment of 4, a row of three 16-bit
    // pixels (6 bytes) would be read as 8 and the picture would shear.
    f.glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    if (gl.compressed) {
        const auto size =
            static_cast<GLsizei>(GfxFormatLevelBytes(shape.format, LevelWidth(level), LevelHeight(level)));
        std::vector<uint8_t> zeros;
        const void* bits = data ? data->data() : nullptr;
        // A compressed level without a system-memory copy is given a zeroed block of its full
        // size, so GL is handed data rather than null.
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
    // These formats are expanded to 32-bit pixels before upload. If the conversion yields nothing,
    // creation still reserves the level with null bits, and an update leaves it as it was.
    if (gl.decode && data) {
        Image32 decoded;
        PixelConvert::ToArgb(shape.format, data->data(), GfxFormatRowBytes(shape.format, LevelWidth(level)),
                             LevelWidth(level), LevelHeight(level), decoded);
        const void* bits = decoded.IsEmpty() ? nullptr : decoded.Bits();
        if (allocate)
            f.glTexImage2D(target, static_cast<GLint>(level), static_cast<GLint>(gl.internalFormat), w, h, 0, GL_BGRA,
                           GL_UNSIGNED_BYTE, bits);
        else if (bits)
            f.glTexSubImage2D(target, static_cast<GLint>(level), 0, 0, w, h, GL_BGRA, GL_UNSIGNED_BYTE, bits);
        return;
    }
    // Null bits at creation reserve storage with undefined contents, which is how GPU-only
    // textures begin; in an update there is nothing to copy.
    const void* bits = data ? data->data() : nullptr;
    if (allocate)
        f.glTexImage2D(target, static_cast<GLint>(level), static_cast<GLint>(gl.internalFormat), w, h, 0, gl.format,
                       gl.type, bits);
    else if (bits)
        f.glTexSubImage2D(target, static_cast<GLint>(level), 0, 0, w, h, gl.format, gl.type, bits);
}

bool GlTextureStore::Ensure()
{
    if (!core->Current())
        return false;
    QOpenGLFunctions_3_3_Core& f = core->Gl();
    const bool autogen = (shape.usage & D3DUSAGE_AUTOGENMIPMAP) != 0;
    // The old name is dropped without a delete and the creation path below runs again. Shadowed
    // levels are refilled from system memory; GPU-only contents do not come back.
    if (generation != core->generation)
        name = 0; // made in a context that is gone
    if (name == 0) {
        f.glGenTextures(1, &name);
        generation = core->generation;
        // The active unit is left at the upload unit after an upload, so code that binds textures
        // afterwards must select its own unit.
        f.glActiveTexture(kUploadUnit);
        f.glBindTexture(Target(), name);
        uint32_t chain = shape.levels;
        if (autogen) {
            chain = 1;
            // Counts levels down to 1 x 1: 256 x 64 takes eight halvings, so chain is 9 and the
            // maximum level 8. The shorter side stays at 1 once it gets there.
            for (uint32_t w = shape.width, h = shape.height; w > 1 || h > 1;
                 w = std::max(1u, w / 2), h = std::max(1u, h / 2))
                ++chain;
        }
        // GL's default maximum level is far above the real chain, which would leave a mipmapped
        // texture incomplete, so the range is limited to the levels that exist.
        f.glTexParameteri(Target(), GL_TEXTURE_BASE_LEVEL, 0);
        f.glTexParameteri(Target(), GL_TEXTURE_MAX_LEVEL, static_cast<GLint>(chain - 1));
        f.glTexParameteriv(Target(), GL_TEXTURE_SWIZZLE_RGBA, gl.swizzle);
        f.glTexParameteri(Target(), GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        f.glTexParameteri(Target(), GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        for (uint32_t face = 0; face < shape.faces; ++face)
            for (uint32_t level = 0; level < shape.levels; ++level)
                Upload(face, level, true);
        if (autogen && !gl.compressed)
            f.glGenerateMipmap(Target());
        std::fill(dirty.begin(), dirty.end(), false);
        anyDirty = false;
        core->Check("texture creation");
        return true;
    }
    if (anyDirty) {
        f.glActiveTexture(kUploadUnit);
        f.glBindTexture(Target(), name);
        for (uint32_t face = 0; face < shape.faces; ++face) {
            for (uint32_t level = 0; level < shape.levels; ++level) {
                if (dirty[face * shape.levels + level])
                    Upload(face, level, false);
            }
        }
        // Generated levels derive from level 0, so they are rebuilt after an upload.
        if (autogen && !gl.compressed)
            f.glGenerateMipmap(Target());
        std::fill(dirty.begin(), dirty.end(), false);
        anyDirty = false;
        core->Check("texture upload");
    }
    return true;
}
