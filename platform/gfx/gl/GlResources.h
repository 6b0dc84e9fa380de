#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/gfx/Gfx.h"
#include "platform/gfx/effect/GfxEffectShader.h"
#include "platform/gfx/gl/GlContext.h"

// The resources of the OpenGL backend and what they share with their device. Internal to the
// backend (GlBackend.cpp and GlResources.cpp); the program sees them through Gfx.h.

class QOpenGLFunctions_3_3_Core;
class GlDevice;

// How a layer format is held by OpenGL: the internal format, the client format and type that
// describe the layer's memory layout (so uploads and read-backs need no conversion), and the
// channel swizzle that makes sampling answer as the layer's format does.
struct GlFormat
{
    uint32_t internalFormat = 0;
    uint32_t format = 0;
    uint32_t type = 0;
    int32_t swizzle[4] = {0, 0, 0, 0};
    bool compressed = false; // uploaded as blocks (S3TC)
    bool decode = false;     // DXT without S3TC: decoded into 32-bit words on upload
    bool depth = false;
    bool stencil = false;
    bool opaque = false; // the format has no alpha: read-backs write it as all ones
};
// False for formats the backend cannot hold.
bool GlFormatOf(GfxFormat format, bool s3tc, GlFormat* out);

// A linked program of a vertex and a fragment shader, with the uploads its uniforms need.
struct GlProgram
{
    struct Uniform
    {
        int32_t location = -1;
        GfxEffectConstant constant;
        bool fromVertex = true;
    };
    uint32_t name = 0;
    uint32_t generation = 0;
    bool linked = false;
    std::string log;
    std::vector<Uniform> uniforms;
    // The sampler stages the program samples and whether each is a cube map.
    std::vector<std::pair<uint32_t, bool>> samplers;
    int32_t viewportLocation = -1;
    int32_t alphaTestLocation = -1;
    uint64_t uploadedVersion = 0;
};

// What a device and its resources share. Resources keep it (not the device) alive, so a device
// can go while resources are still held; `device` is null from then on. The context lives here
// too: GL objects are deleted in it when their resource goes.
struct GlCore
{
    GlDevice* device = nullptr;
    std::unique_ptr<GlContext> context;
    // Counts the contexts the device had; a GL name made in another generation is gone.
    uint32_t generation = 1;
    GfxCaps caps{};
    bool s3tc = false;
    uint32_t defaultPoolObjects = 0;
    uint64_t nextShaderId = 1;
    std::map<std::pair<uint64_t, uint64_t>, GlProgram> programs;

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

// The GL side of a surface: a texture level (or cube face level) or a renderbuffer.
struct GlStorage
{
    uint32_t target = 0; // GL_TEXTURE_2D, a cube face target, or GL_RENDERBUFFER
    uint32_t name = 0;
    int32_t level = 0;
    bool renderbuffer = false;
};

// The texture object of a plain or cube texture: its levels in system memory (when the pool or
// usage keeps them there) and its GL texture, made and brought up to date on use.
class GlTextureStore
{
public:
    GlTextureStore(std::shared_ptr<GlCore> deviceCore, GfxFormat textureFormat, uint32_t textureUsage,
                   GfxPool texturePool, uint32_t faceCount, uint32_t levelCount, uint32_t width, uint32_t height);
    ~GlTextureStore();

    GfxResult Allocate();
    // Brings the GL texture into the current context and up to date; false without a context.
    bool Ensure();
    uint32_t Target() const;
    uint32_t FaceTarget(uint32_t face) const;
    uint32_t Name() const { return name; }

    uint32_t LevelWidth(uint32_t level) const { return std::max(1u, width >> level); }
    uint32_t LevelHeight(uint32_t level) const { return std::max(1u, height >> level); }
    // The system-memory copy of a level; null when the texture has none.
    std::vector<uint8_t>* Shadow(uint32_t face, uint32_t level);
    void MarkDirty(uint32_t face, uint32_t level);
    bool Shadowed() const { return shadowed; }
    bool IsCube() const { return faces == 6; }

    std::shared_ptr<GlCore> core;
    GfxFormat format;
    uint32_t usage;
    GfxPool pool;
    uint32_t faces;
    uint32_t levels;
    uint32_t width;
    uint32_t height;
    GlFormat gl;

private:
    void Upload(uint32_t face, uint32_t level, bool allocate);

    bool shadowed = false;
    std::vector<std::vector<uint8_t>> shadow; // face * levels + level
    std::vector<bool> dirty;
    bool anyDirty = false;
    uint32_t name = 0;
    uint32_t generation = 0;
};

class GlSurface final : public GfxSurface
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
    GlSurface(GfxObject* owner, GlTextureStore* textureStore, uint32_t faceIndex, uint32_t levelIndex,
              const GfxSurfaceDesc& description, bool canLock);
    // A stand-alone surface.
    GlSurface(std::shared_ptr<GlCore> deviceCore, Kind surfaceKind, const GfxSurfaceDesc& description, bool canLock,
              bool countsAsDefault);
    ~GlSurface() override;

    GfxResult Allocate();

    uint32_t AddRef() override { return container ? container->AddRef() : GfxObject::AddRef(); }
    uint32_t Release() override { return container ? container->Release() : GfxObject::Release(); }
    // The count of a stand-alone surface (0 for a texture level).
    uint32_t References() const { return container ? 0 : RefCount(); }

    GfxResult GetDevice(GfxDevice** device) override;
    GfxResourceType GetType() const override { return D3DRTYPE_SURFACE; }
    GfxResult GetDesc(GfxSurfaceDesc* out) override;
    GfxResult LockRect(GfxLockedRect* locked, const GfxRect* rect, uint32_t flags) override;
    GfxResult UnlockRect() override;

    // The GL side, made and up to date in the current context; false for memory surfaces and
    // without a context.
    bool Storage(GlStorage* out);
    // Reads the whole surface in its format (rows packed, top-down) into bytes.
    bool ReadBack(std::vector<uint8_t>* bytes);
    // Writes the whole surface from bytes in its format.
    bool WriteBack(const std::vector<uint8_t>& bytes);

    bool BelongsTo(const GlCore* deviceCore) const { return core.get() == deviceCore; }
    bool IsTextureLevel() const { return kind == Kind::Level; }
    bool IsDepth() const { return GfxFormatIsDepth(desc.Format); }
    bool IsRenderTarget() const { return (desc.Usage & D3DUSAGE_RENDERTARGET) != 0; }
    bool IsLocked() const { return isLocked; }
    bool IsMemory() const { return kind == Kind::Memory; }
    Kind SurfaceKind() const { return kind; }
    // The bytes of a memory surface.
    std::vector<uint8_t>& Memory() { return memory; }

    std::shared_ptr<GlCore> core;
    GfxSurfaceDesc desc;
    GlFormat gl;

private:
    void ReleaseGl();

    Kind kind;
    GfxObject* container = nullptr;
    GlTextureStore* store = nullptr;
    uint32_t face = 0;
    uint32_t level = 0;
    bool lockable;
    bool countedDefault = false;
    bool isLocked = false;
    uint32_t lockFlags = 0;
    uint32_t name = 0;
    uint32_t generation = 0;
    std::vector<uint8_t> memory; // memory surfaces: the pixels; others: the locked copy
};

class GlTexture final : public GfxTexture
{
public:
    GlTexture(std::shared_ptr<GlCore> deviceCore, GfxPool texturePool);
    ~GlTexture() override;
    GfxResult Build(uint32_t width, uint32_t height, uint32_t levelCount, uint32_t usage, GfxFormat format);

    GfxResult GetDevice(GfxDevice** device) override;
    GfxResourceType GetType() const override { return D3DRTYPE_TEXTURE; }
    uint32_t GetLevelCount() override { return static_cast<uint32_t>(levels.size()); }
    GfxResult GetLevelDesc(uint32_t level, GfxSurfaceDesc* desc) override;
    GfxResult GetSurfaceLevel(uint32_t level, GfxSurface** surface) override;
    GfxResult LockRect(uint32_t level, GfxLockedRect* locked, const GfxRect* rect, uint32_t flags) override;
    GfxResult UnlockRect(uint32_t level) override;

    bool BelongsTo(const GlCore* deviceCore) const { return core.get() == deviceCore; }
    GfxPool Pool() const { return pool; }
    GlTextureStore* Store() const { return store.get(); }

private:
    std::shared_ptr<GlCore> core;
    GfxPool pool;
    std::unique_ptr<GlTextureStore> store;
    std::vector<std::unique_ptr<GlSurface>> levels;
};

class GlCubeTexture final : public GfxCubeTexture
{
public:
    GlCubeTexture(std::shared_ptr<GlCore> deviceCore, GfxPool texturePool);
    ~GlCubeTexture() override;
    GfxResult Build(uint32_t edge, uint32_t levelCount, uint32_t usage, GfxFormat format);

    GfxResult GetDevice(GfxDevice** device) override;
    GfxResourceType GetType() const override { return D3DRTYPE_CUBETEXTURE; }
    uint32_t GetLevelCount() override { return static_cast<uint32_t>(faces[0].size()); }
    GfxResult GetLevelDesc(uint32_t level, GfxSurfaceDesc* desc) override;
    GfxResult GetCubeMapSurface(GfxCubeFace face, uint32_t level, GfxSurface** surface) override;
    GfxResult LockRect(GfxCubeFace face, uint32_t level, GfxLockedRect* locked, const GfxRect* rect,
                       uint32_t flags) override;
    GfxResult UnlockRect(GfxCubeFace face, uint32_t level) override;

    bool BelongsTo(const GlCore* deviceCore) const { return core.get() == deviceCore; }
    GfxPool Pool() const { return pool; }
    GlTextureStore* Store() const { return store.get(); }

private:
    GlSurface* Level(GfxCubeFace face, uint32_t level) const;

    std::shared_ptr<GlCore> core;
    GfxPool pool;
    std::unique_ptr<GlTextureStore> store;
    std::array<std::vector<std::unique_ptr<GlSurface>>, 6> faces;
};

// The bytes of a vertex or index buffer in system memory and its GL buffer.
class GlBufferStore
{
public:
    explicit GlBufferStore(std::shared_ptr<GlCore> deviceCore) : core(std::move(deviceCore)) {}
    ~GlBufferStore();

    GfxResult Allocate(uint32_t length);
    GfxResult Lock(uint32_t offset, uint32_t size, void** data, uint32_t flags);
    GfxResult Unlock();
    // The GL buffer in the current context, holding the bytes; 0 without a context.
    uint32_t Ensure();

    std::shared_ptr<GlCore> core;
    std::vector<uint8_t> bytes;
    uint32_t usage = 0;
    GfxPool pool = D3DPOOL_DEFAULT;

private:
    uint32_t lockCount = 0;
    bool writeLocked = false;
    bool dirty = true;
    uint32_t name = 0;
    uint32_t generation = 0;
};

class GlVertexBuffer final : public GfxVertexBuffer
{
public:
    GlVertexBuffer(std::shared_ptr<GlCore> deviceCore, uint32_t usage, uint32_t vertexFormat, GfxPool pool);
    ~GlVertexBuffer() override;

    GfxResult GetDevice(GfxDevice** device) override;
    GfxResourceType GetType() const override { return D3DRTYPE_VERTEXBUFFER; }
    GfxResult Lock(uint32_t offset, uint32_t size, void** data, uint32_t flags) override
    {
        return store.Lock(offset, size, data, flags);
    }
    GfxResult Unlock() override { return store.Unlock(); }
    GfxResult GetDesc(GfxVertexBufferDesc* desc) override;

    bool BelongsTo(const GlCore* deviceCore) const { return store.core.get() == deviceCore; }
    uint32_t Size() const { return static_cast<uint32_t>(store.bytes.size()); }

    GlBufferStore store;
    uint32_t vertexFvf;
};

class GlIndexBuffer final : public GfxIndexBuffer
{
public:
    GlIndexBuffer(std::shared_ptr<GlCore> deviceCore, uint32_t usage, GfxFormat indexFormat, GfxPool pool);
    ~GlIndexBuffer() override;

    GfxResult GetDevice(GfxDevice** device) override;
    GfxResourceType GetType() const override { return D3DRTYPE_INDEXBUFFER; }
    GfxResult Lock(uint32_t offset, uint32_t size, void** data, uint32_t flags) override
    {
        return store.Lock(offset, size, data, flags);
    }
    GfxResult Unlock() override { return store.Unlock(); }
    GfxResult GetDesc(GfxIndexBufferDesc* desc) override;

    bool BelongsTo(const GlCore* deviceCore) const { return store.core.get() == deviceCore; }
    uint32_t IndexSize() const { return format == D3DFMT_INDEX32 ? 4 : 2; }
    uint32_t IndexCount() const { return static_cast<uint32_t>(store.bytes.size()) / IndexSize(); }
    uint32_t IndexAt(uint32_t i) const;

    GlBufferStore store;
    GfxFormat format;
};

class GlVertexDeclaration final : public GfxVertexDeclaration
{
public:
    explicit GlVertexDeclaration(std::shared_ptr<GlCore> deviceCore) : core(std::move(deviceCore)) {}

    GfxResult GetDevice(GfxDevice** device) override;
    GfxResult GetDeclaration(GfxVertexElement* out, uint32_t* count) override;

    bool BelongsTo(const GlCore* deviceCore) const { return core.get() == deviceCore; }

    std::shared_ptr<GlCore> core;
    std::vector<GfxVertexElement> elements; // with the terminator
    // Per stream: the end of its last element in a vertex; 0 when the stream is not used.
    std::array<uint32_t, 16> streamEnd{};
};

// A compiled GLSL program of one stage; compiled again in a new context.
class GlShader final : public GfxEffectShader
{
public:
    GlShader(std::shared_ptr<GlCore> deviceCore, GfxEffectShaderDesc description);
    ~GlShader() override;

    // Compiles in the current context when needed; false (and the log) when it does not compile.
    bool Ensure();
    uint32_t Name() const { return name; }
    uint64_t Id() const { return id; }
    const std::string& Log() const { return log; }
    bool BelongsTo(const GlCore* deviceCore) const { return core.get() == deviceCore; }

    std::shared_ptr<GlCore> core;

private:
    uint64_t id;
    uint32_t name = 0;
    uint32_t generation = 0;
    bool compiled = false;
    std::string log;
};

// The program of a vertex and a fragment shader in the current context: linked (or found) and
// with its uniform table; null when they do not link (the log says why).
GlProgram* GlLinkProgram(GlCore& core, GlShader* vertex, GlShader* fragment, std::string* log);
