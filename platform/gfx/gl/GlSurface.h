#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/gfx/GfxSurfaceBase.h"
#include "platform/gfx/gl/GlFormat.h"

struct GlCore;
class GlTextureStore;

// The GL side of a surface: a texture level (or cube face level) or a renderbuffer.
struct GlStorage
{
    uint32_t target = 0; // GL_TEXTURE_2D, a cube face target, or GL_RENDERBUFFER
    uint32_t name = 0;
    int32_t level = 0;
    bool renderbuffer = false;
};

// A surface of the OpenGL backend: a level of a texture, a picture of its own on the GPU (a
// one-level texture, or a renderbuffer when multisampled), or system memory only. Locks of GPU
// pictures work on a copy read back at the lock and written back at the unlock.
class GlSurface final : public GfxSurfaceBase
{
public:
    enum class Kind
    {
        Level,        // a level of a texture (or a face level of a cube texture)
        Texture,      // its own one-level GL texture (render targets, depth, default-pool surfaces)
        Renderbuffer, // a multisampled render target or depth buffer
        Memory,       // system memory only (system-memory and scratch surfaces)
    };

    // A level of a texture store; its count is the texture's.
    GlSurface(std::shared_ptr<GlCore> deviceCore, GfxObject* texture, GlTextureStore* textureStore, uint32_t faceIndex,
              uint32_t levelIndex, const GfxSurfaceDesc& description, bool canLock);
    // A stand-alone surface: a GPU picture in the default pool (a renderbuffer when
    // multisampled), system memory otherwise.
    GlSurface(std::shared_ptr<GlCore> deviceCore, const GfxSurfaceDesc& description, bool canLock,
              bool countsAsDefault);
    ~GlSurface() override;

    GfxResult Allocate();

    // The whole picture in its format (GPU pictures are read back).
    bool Load(std::vector<uint8_t>* bytes) override;
    // Memory surfaces and GPU textures of uncompressed formats.
    bool Store(const std::vector<uint8_t>& bytes) override;

    // The GL side, made and up to date in the current context; false for memory surfaces and
    // without a context.
    bool Storage(GlStorage* out);
    const GlFormat& Layout() const { return gl; }
    bool IsMemory() const { return kind == Kind::Memory; }
    // Exchanges the GPU pictures of two stand-alone surfaces of one kind and size (a FLIP).
    static void SwapPictures(GlSurface& a, GlSurface& b);

protected:
    std::vector<uint8_t>* BytesToLock(uint32_t flags) override;
    void Unlocked(uint32_t flags) override;

private:
    GlCore& Core() const;
    void ReleaseGl();

    Kind kind;
    GlFormat gl;
    GlTextureStore* store = nullptr;
    uint32_t face = 0;
    uint32_t level = 0;
    uint32_t name = 0;
    uint32_t generation = 0;
    std::vector<uint8_t> memory; // memory surfaces: the pixels; others: the locked copy
};
