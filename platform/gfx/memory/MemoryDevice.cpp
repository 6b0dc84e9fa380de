#include "platform/gfx/memory/MemoryDevice.h"

#include <utility>

#include "platform/gfx/PixelConvert.h"
#include "platform/gfx/memory/MemoryApi.h"
#include "platform/gfx/memory/MemoryPixelGuard.h"
#include "platform/gfx/memory/MemorySurface.h"

namespace {

// Textures of the memory backend hold every surface format and render into all but the
// block-compressed ones.
bool CanRenderInto(GfxFormat format)
{
    return !GfxFormatIsBlockCompressed(format);
}

MemorySurface* Memory(GfxSurfaceBase* surface)
{
    return static_cast<MemorySurface*>(surface);
}

std::shared_ptr<GfxDeviceCore> NewCore(const MemoryAdapterConfig& config, uint32_t adapter, GfxDeviceType type)
{
    auto core = std::make_shared<GfxDeviceCore>();
    core->caps = config.caps;
    core->caps.DeviceType = type;
    core->caps.AdapterOrdinal = adapter;
    return core;
}

} // namespace

MemoryDevice::MemoryDevice(MemoryApi* api, uint32_t adapterIndex, GfxDeviceType type)
    : GfxDeviceBase(api, adapterIndex, NewCore(api->Adapter(adapterIndex), adapterIndex, type)), memoryApi(api),
      presenter(api->Options().presenter)
{
}

const MemoryAdapterConfig& MemoryDevice::Config() const
{
    return memoryApi->Adapter(Adapter());
}

uint32_t MemoryDevice::GetAvailableTextureMem()
{
    return Config().textureMemory;
}

void MemoryDevice::SimulateDeviceLoss()
{
    loss = LossState::Lost;
}

void MemoryDevice::EndDeviceLoss()
{
    if (loss == LossState::Lost)
        loss = LossState::NotReset;
}

// ---- What the memory backend makes and allows ----

GfxRef<GfxSurfaceBase> MemoryDevice::MakeSurface(const GfxSurfaceDesc& desc, bool lockable, bool countsAsDefault)
{
    GfxRef<MemorySurface> made(new MemorySurface(core, desc, lockable, countsAsDefault));
    // The memory waits for its first use as a texture level's does: a new swap chain's front buffer is first
    // reached when the first picture is presented, and then only as the back buffer that picture was drawn into.
    if (GfxFailed(made->Allocate(true)))
        return {};
    return GfxRef<GfxSurfaceBase>(made.Detach());
}

std::unique_ptr<GfxSurfaceBase> MemoryDevice::MakeLevel(GfxObject* texture, GfxBacking* /*backing*/, uint32_t /*face*/,
                                                        uint32_t /*level*/, const GfxSurfaceDesc& desc, bool lockable)
{
    auto made = std::make_unique<MemorySurface>(core, texture, desc, lockable);
    // A level's memory waits for its first use: many textures made in code fill and draw only their top level.
    if (GfxFailed(made->Allocate(true)))
        return nullptr;
    return made;
}

GfxTextureRules MemoryDevice::TextureRules() const
{
    return GfxTextureRules{nullptr, CanRenderInto};
}

bool MemoryDevice::CanDrawInto(GfxFormat format) const
{
    return PixelConvert::CanWrite(format);
}

bool MemoryDevice::SamplesFrom(GfxPool pool) const
{
    // Scratch memory is never drawn from.
    return pool != D3DPOOL_SCRATCH;
}

bool MemoryDevice::CanStretch(GfxSurfaceBase* source, GfxSurfaceBase* destination) const
{
    return PixelConvert::CanWrite(source->Format()) && PixelConvert::CanWrite(destination->Format());
}

// ---- What the memory backend does ----

void MemoryDevice::CopyRect(GfxSurfaceBase* source, const GfxRect& sourceRect, GfxSurfaceBase* destination,
                            const GfxRect& destRect, GfxTextureFilter filter)
{
    MemoryPixelGuard::Check(Memory(source)->pixels.Bytes().data(), false);
    MemoryPixelGuard::Check(Memory(destination)->pixels.Bytes().data(), true);
    if (source->IsDepth())
        Memory(destination)->pixels.bytes = Memory(source)->pixels.bytes;
    else
        MemoryCopyPixels(Memory(source)->pixels, sourceRect, Memory(destination)->pixels, destRect, filter);
}

void MemoryDevice::Fill(GfxSurfaceBase* surface, const GfxRect& rect, uint32_t flags, GfxColor color, float z,
                        uint32_t stencil)
{
    MemoryPixels& pixels = Memory(surface)->pixels;
    if (!surface->IsDepth() && (flags & D3DCLEAR_TARGET) && pixels.FillLater(rect, color))
        return;
    MemoryPixelGuard::Check(pixels.Bytes().data(), true);
    if (surface->IsDepth())
        pixels.FillDepth(rect, (flags & D3DCLEAR_ZBUFFER) != 0, z, (flags & D3DCLEAR_STENCIL) != 0, stencil);
    else if (flags & D3DCLEAR_TARGET)
        pixels.FillRect(rect, color);
}

void MemoryDevice::SwapPictures(GfxSurfaceBase* a, GfxSurfaceBase* b)
{
    // A picture whose memory is still put off is nobody's to finish: it changes hands as it is.
    if (!Memory(a)->pixels.PutOff())
        MemoryPixelGuard::Check(Memory(a)->pixels.bytes.data(), true);
    if (!Memory(b)->pixels.PutOff())
        MemoryPixelGuard::Check(Memory(b)->pixels.bytes.data(), true);
    Memory(a)->pixels.SwapWith(Memory(b)->pixels);
}

void MemoryDevice::DiscardPicture(GfxSurfaceBase* surface)
{
    // Code that reads a discarded picture shows up in tests.
    MemoryPixelGuard::Check(Memory(surface)->pixels.Bytes().data(), true);
    GfxFillDiscarded(Memory(surface)->pixels.bytes, surface->Format());
}

void MemoryDevice::ShowFront(GfxSurfaceBase* front, GfxWindow window, const GfxRect& changed)
{
    if (!presenter)
        return;
    MemoryPixels& pixels = Memory(front)->pixels;
    MemoryPixelGuard::Check(pixels.Bytes().data(), false);
    MemoryFrame frame;
    frame.bits = pixels.bytes.data();
    frame.pitch = pixels.pitch;
    frame.width = front->Width();
    frame.height = front->Height();
    frame.format = front->Format();
    frame.window = window;
    frame.changed = changed;
    frame.windowed = presentParams.Windowed;
    frame.gamma = &gamma;
    presenter(frame);
}

// The memory backend does not rasterize: checked draws are only counted (by the base).
void MemoryDevice::DrawArrays(GfxPrimitiveType, uint32_t, uint32_t) {}

void MemoryDevice::DrawIndexed(GfxPrimitiveType, int32_t, uint32_t, uint32_t, uint32_t, uint32_t) {}

void MemoryDevice::DrawUser(GfxPrimitiveType, uint32_t, const void*, uint32_t) {}

bool MemoryDevice::PeekSurface(GfxSurface* surface, MemorySurfaceView* view)
{
    auto* s = dynamic_cast<MemorySurface*>(surface);
    if (!s || !view)
        return false;
    // The caller may read and write the view.
    MemoryPixelGuard::Check(s->pixels.Bytes().data(), true);
    view->bits = s->pixels.bytes.data();
    view->pitch = s->pixels.pitch;
    view->width = s->Width();
    view->height = s->Height();
    view->format = s->Format();
    return true;
}

bool MemoryDevice::PeekDepth(GfxSurface* surface, uint32_t x, uint32_t y, float* depth)
{
    auto* s = dynamic_cast<MemorySurface*>(surface);
    if (!s || !depth || !s->IsDepth() || x >= s->Width() || y >= s->Height())
        return false;
    MemoryPixelGuard::Check(s->pixels.Bytes().data(), false);
    *depth = s->pixels.DepthAt(x, y);
    return true;
}
