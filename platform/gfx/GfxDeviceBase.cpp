/*
 * Carries out the device work that backends share: it owns the swap chain and the bound targets,
 * checks arguments, and passes checked work on to backend operations such as CopyRect, Fill and
 * the draw calls. Initialize must succeed before use, because it builds the chain and binds its
 * first back buffer. The loss state steers much of the control flow: Present needs an operational
 * device, and a successful Reset makes it operational again. Resources share the core with the
 * device, and that core is how a passed object is recognised as the device's own.
 */
#include "platform/gfx/GfxDeviceBase.h"

#include <algorithm>
#include <cstring>

#include "platform/gfx/GfxDeclaration.h"
#include "platform/gfx/GfxTexture2D.h"
#include "platform/gfx/GfxTextureCube.h"
#include "platform/gfx/PixelConvert.h"

GfxDeviceBase::GfxDeviceBase(GfxApiBase* api, uint32_t adapterIndex, std::shared_ptr<GfxDeviceCore> deviceCore)
    : core(std::move(deviceCore)), ownerApi(api), adapter(adapterIndex)
{
    ownerApi->AddRef();
    core->device = this;
    // The identity ramp: multiplying by 257 spreads 0..255 over the full 16 bits, so 0 stays 0,
    // 128 becomes 32896 and 255 becomes 65535.
    for (uint32_t i = 0; i < 256; ++i)
        gamma.red[i] = gamma.green[i] = gamma.blue[i] = static_cast<uint16_t>(i * 257);
}

GfxDeviceBase::~GfxDeviceBase()
{
    // Bindings go before the chain, since they may hold references to its surfaces. The core is
    // shared with resources that can outlive the device, so its device pointer is cleared instead
    // of being left dangling. The API reference taken in the constructor is given back last.
    ReleaseBindings();
    ReleaseSwapChain();
    core->device = nullptr;
    ownerApi->Release();
}

GfxResult GfxDeviceBase::Initialize(const GfxPresentParameters& completed)
{
    const GfxResult r = BuildSwapChain(completed);
    if (GfxFailed(r))
        return r;
    // Stored only after the chain exists. ResetStates comes last because it takes the first back
    // buffer, which needs a chain of at least one; CompleteParameters guarantees that count.
    presentParams = completed;
    ResetStates();
    return D3D_OK;
}

// ---- The swap chain ----

GfxResult GfxDeviceBase::BuildSwapChain(const GfxPresentParameters& pp)
{
    GfxSurfaceDesc d = GfxSurfaceDescOf(pp.BackBufferFormat, D3DUSAGE_RENDERTARGET, D3DPOOL_DEFAULT, pp.BackBufferWidth,
                                        pp.BackBufferHeight, pp.MultiSampleType);
    d.MultiSampleQuality = pp.MultiSampleQuality;
    const bool lockable = (pp.Flags & D3DPRESENTFLAG_LOCKABLE_BACKBUFFER) != 0;
    bool made = true;
    for (uint32_t i = 0; i < pp.BackBufferCount && made; ++i) {
        // A failed surface is pushed as an empty reference and ends the loop; ReleaseSwapChain
        // below clears it together with the surfaces already made.
        backBuffers.push_back(MakeSurface(d, lockable, false));
        made = static_cast<bool>(backBuffers.back());
    }
    GfxSurfaceDesc f = d;
    // The front buffer takes the size and format of the back buffers but is single-sampled, as it
    // holds the finished picture that ShowFront receives.
    f.Usage = 0;
    f.MultiSampleType = D3DMULTISAMPLE_NONE;
    f.MultiSampleQuality = 0;
    if (made) {
        frontBuffer = MakeSurface(f, false, false);
        made = static_cast<bool>(frontBuffer);
    }
    if (made && pp.EnableAutoDepthStencil) {
        // Copied from the back buffer's description, so size and multisample type agree between
        // the depth buffer and the target it is used with.
        GfxSurfaceDesc z = d;
        z.Format = pp.AutoDepthStencilFormat;
        z.Usage = D3DUSAGE_DEPTHSTENCIL;
        autoDepth = MakeSurface(z, GfxFormatIsLockableDepth(z.Format), false);
        made = static_cast<bool>(autoDepth);
    }
    if (!made) {
        ReleaseSwapChain();
        return E_OUTOFMEMORY;
    }
    // A new chain starts black, with its depth at the far plane.
    const GfxRect all = GfxFullRect(d.Width, d.Height);
    Fill(frontBuffer.Get(), all, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0);
    for (const GfxRef<GfxSurfaceBase>& back : backBuffers)
        Fill(back.Get(), all, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0);
    if (autoDepth)
        Fill(autoDepth.Get(), all, D3DCLEAR_ZBUFFER | (GfxFormatHasStencil(autoDepth->Format()) ? D3DCLEAR_STENCIL : 0),
             0, 1.0f, 0);
    return D3D_OK;
}

void GfxDeviceBase::ReleaseSwapChain()
{
    backBuffers.clear();
    frontBuffer.Reset();
    autoDepth.Reset();
    // The overlay picture was made from the front buffer's description, so it must not outlive
    // that buffer: a new chain can have another size or format.
    overlayPicture.Reset();
    overlayShown = false;
    overlayArea = GfxRect{};
}

bool GfxDeviceBase::SwapChainHeld() const
{
    // The chain itself holds one reference, so more than one means somebody else still has the
    // surface. Call this after ReleaseBindings, or the device's own bindings would count as
    // outside holders.
    auto held = [](const GfxRef<GfxSurfaceBase>& s) { return s && s->References() > 1; };
    return std::any_of(backBuffers.begin(), backBuffers.end(), held) || held(frontBuffer) || held(autoDepth);
}

void GfxDeviceBase::ReleaseBindings()
{
    currentTarget.Reset();
    depthStencil.Reset();
    ReleaseStateBindings();
    BindingsReleased();
}

void GfxDeviceBase::ResetStates()
{
    // Old bindings are dropped before the defaults go in. The chain must exist by now, since
    // front() on an empty vector is undefined; an empty autoDepth simply leaves no depth buffer
    // bound.
    ReleaseBindings();
    currentTarget = backBuffers.front();
    depthStencil = autoDepth;
    ResetStateDefaults();
    StatesReset();
}

GfxResult GfxDeviceBase::TestCooperativeLevel()
{
    switch (loss) {
    case LossState::Operational:
        return D3D_OK;
    case LossState::Lost:
        return D3DERR_DEVICELOST;
    case LossState::NotReset:
        return D3DERR_DEVICENOTRESET;
    }
    // Reached only if loss holds a value outside the enumeration.
    return D3DERR_DEVICELOST;
}

GfxResult GfxDeviceBase::GetDirect3D(GfxApi** api)
{
    if (!api)
        return D3DERR_INVALIDCALL;
    *api = ownerApi;
    // The caller receives a reference of its own and has to release it.
    ownerApi->AddRef();
    return D3D_OK;
}

GfxResult GfxDeviceBase::GetDeviceCaps(GfxCaps* caps)
{
    if (!caps)
        return D3DERR_INVALIDCALL;
    *caps = core->caps;
    return D3D_OK;
}

GfxResult GfxDeviceBase::GetDisplayMode(uint32_t swapChain, GfxDisplayMode* mode)
{
    if (swapChain != 0 || !mode)
        return D3DERR_INVALIDCALL;
    if (presentParams.Windowed) {
        *mode = ownerApi->DesktopOf(adapter);
    } else {
        // The same mapping as in CompleteParameters: an A8R8G8B8 back buffer is shown in an
        // X8R8G8B8 mode, so that is the format reported.
        const GfxFormat format =
            presentParams.BackBufferFormat == D3DFMT_A8R8G8B8 ? D3DFMT_X8R8G8B8 : presentParams.BackBufferFormat;
        *mode = GfxDisplayMode{presentParams.BackBufferWidth, presentParams.BackBufferHeight,
                               presentParams.FullScreen_RefreshRateInHz, format};
    }
    return D3D_OK;
}

GfxResult GfxDeviceBase::Renew()
{
    return D3D_OK;
}

// Rebuilds the chain with new parameters. The order matters: check a copy, drop the bindings, make
// sure nobody holds old surfaces, free the old chain, let the backend renew itself, then build.
// From the parameter check onwards a failure leaves the device in NotReset, and the caller's
// structure is written only on success.
GfxResult GfxDeviceBase::Reset(GfxPresentParameters* pp)
{
    if (!pp)
        return D3DERR_INVALIDCALL;
    if (loss == LossState::Lost)
        return D3DERR_DEVICELOST;
    GfxPresentParameters completed = *pp;
    // The previous device window stands in for the focus window, so parameters without a window
    // keep the current one.
    GfxResult r = ownerApi->CompleteParameters(adapter, presentParams.hDeviceWindow, &completed);
    if (GfxFailed(r)) {
        loss = LossState::NotReset;
        return r;
    }
    // Reset starts from the default state: nothing stays bound.
    ReleaseBindings();
    inScene = false;
    // Default pool resources are counted in the core and chain surfaces by their references; one
    // of either still held refuses the reset. The bindings are gone by this point, but the old
    // chain is still in place, so the caller can release its objects and call Reset again.
    if (core->defaultPoolObjects > 0 || SwapChainHeld()) {
        loss = LossState::NotReset;
        return D3DERR_INVALIDCALL;
    }
    // The old chain is freed before the new one is made, so the two never take up memory together.
    // If a later step fails there is no chain left, and the NotReset state keeps Present from
    // reaching for its first back buffer.
    ReleaseSwapChain();
    r = Renew();
    if (GfxSucceeded(r))
        r = BuildSwapChain(completed);
    if (GfxFailed(r)) {
        loss = LossState::NotReset;
        return r;
    }
    presentParams = completed;
    ResetStates();
    loss = LossState::Operational;
    *pp = completed;
    return D3D_OK;
}

bool GfxDeviceBase::CanPresent(GfxWindow /*window*/)
{
    return true;
}

void GfxDeviceBase::DiscardPicture(GfxSurfaceBase* /*surface*/) {}

GfxResult GfxDeviceBase::Present(const GfxRect* sourceRect, const GfxRect* destRect, GfxWindow destWindow)
{
    if (inScene)
        return D3DERR_INVALIDCALL;
    // This has to come before the buffers are touched: after a failed Reset the chain may be
    // empty.
    if (loss != LossState::Operational)
        return D3DERR_DEVICELOST;
    // The window passed in overrides the device window for this call only, though shownWindow
    // remembers it for later overlays.
    const GfxWindow window = destWindow ? destWindow : presentParams.hDeviceWindow;
    if (!CanPresent(window)) {
        loss = LossState::Lost;
        return D3DERR_DEVICELOST;
    }
    // Partial presents need the back buffer to keep its contents and position, which COPY gives.
    // COPY also implies a single back buffer.
    if ((sourceRect || destRect) && presentParams.SwapEffect != D3DSWAPEFFECT_COPY)
        return D3DERR_INVALIDCALL;
    GfxSurfaceBase* back = backBuffers.front().Get();
    GfxSurfaceBase* front = frontBuffer.Get();
    if (back->IsLocked())
        return D3DERR_INVALIDCALL;

    const GfxRect wholeBack = GfxFullRect(back->Width(), back->Height());
    GfxRect changed = GfxFullRect(front->Width(), front->Height());
    if (sourceRect || destRect) {
        const GfxRect s = sourceRect ? *sourceRect : wholeBack;
        // A missing rectangle stands for the whole surface on its side, so passing just a source
        // rectangle scales that part over the entire front buffer.
        const GfxRect d = destRect ? *destRect : changed;
        if (!GfxRectInside(s, back->Width(), back->Height()) || !GfxRectInside(d, front->Width(), front->Height()))
            return D3DERR_INVALIDCALL;
        CopyRect(back, s, front, d, D3DTEXF_POINT);
        changed = d;
    } else if (presentParams.SwapEffect == D3DSWAPEFFECT_FLIP) {
        // The shown buffer becomes the front buffer; the others move up the chain and the old
        // front buffer is drawn into last.
        SwapPictures(front, back);
        // With front F and back buffers A, B, C, the swap above gives front A and backs F, B, C.
        // The loop then yields B, F, C and finally B, C, F. The surface objects stay in their
        // places and only their pictures move, so pointers from GetBackBuffer still refer to the
        // same index.
        for (size_t i = 0; i + 1 < backBuffers.size(); ++i)
            SwapPictures(backBuffers[i].Get(), backBuffers[i + 1].Get());
    } else {
        CopyRect(back, wholeBack, front, changed, D3DTEXF_POINT);
        // DISCARD promises nothing about the back buffers after a present, so the backend may drop
        // their pictures. With COPY they have to stay.
        if (presentParams.SwapEffect == D3DSWAPEFFECT_DISCARD) {
            for (const GfxRef<GfxSurfaceBase>& b : backBuffers)
                DiscardPicture(b.Get());
        }
    }
    ++presentCount;
    // The new picture replaces any overlay, wherever the overlay lay.
    if (overlayShown)
        changed = GfxFullRect(front->Width(), front->Height());
    overlayShown = false;
    overlayArea = GfxRect{};
    // PresentOverlay draws into this window later, so an overlay lands where the last picture was
    // shown.
    shownWindow = window;
    ShowFront(front, window, changed);
    return D3D_OK;
}

namespace {

bool IsEmptyRect(const GfxRect& r)
{
    return r.right <= r.left || r.bottom <= r.top;
}

// The smallest rectangle around both. Empty inputs are left out, because a zero rectangle would
// otherwise stretch the result to the origin: zero with (20,20,30,30) gives the latter, not
// (0,0,30,30).
GfxRect UnionOf(const GfxRect& a, const GfxRect& b)
{
    if (IsEmptyRect(a))
        return b;
    if (IsEmptyRect(b))
        return a;
    return GfxRect{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                   std::max(a.bottom, b.bottom)};
}

} // namespace

// Shows coloured rectangles over the last presented picture without presenting a new one. They are
// drawn into a separate copy, so the front buffer stays free of them and serves as the source for
// the next overlay. An empty list takes the overlay away.
GfxResult GfxDeviceBase::PresentOverlay(const GfxOverlayRect* rects, uint32_t count)
{
    if ((count > 0 && !rects) || inScene)
        return D3DERR_INVALIDCALL;
    if (loss != LossState::Operational)
        return D3DERR_DEVICELOST;
    GfxSurfaceBase* front = frontBuffer.Get();
    if (!front)
        return D3DERR_INVALIDCALL;
    const auto width = static_cast<int32_t>(front->Width());
    const auto height = static_cast<int32_t>(front->Height());

    // The rectangles inside the picture, and the part of it they cover.
    std::vector<GfxOverlayRect> inside;
    GfxRect area{};
    for (uint32_t i = 0; i < count; ++i) {
        GfxOverlayRect r = rects[i];
        // Clipped to the picture: with a width of 800, a rectangle from 790 to 820 becomes 790 to
        // 800, and one starting at 800 turns out empty and is skipped.
        r.rect.left = std::max(r.rect.left, 0);
        r.rect.top = std::max(r.rect.top, 0);
        r.rect.right = std::min(r.rect.right, width);
        r.rect.bottom = std::min(r.rect.bottom, height);
        if (IsEmptyRect(r.rect))
            continue;
        inside.push_back(r);
        area = UnionOf(area, r.rect);
    }
    // No overlay on screen and none wanted: nothing has to be redrawn.
    if (inside.empty() && !overlayShown)
        return D3D_OK;

    // What changes on screen: where the old rectangles were and where the new ones go.
    const GfxRect changed = UnionOf(overlayShown ? overlayArea : GfxRect{}, area);
    // Before the first Present no window has been remembered, so the device window is used.
    const GfxWindow window = shownWindow ? shownWindow : presentParams.hDeviceWindow;
    if (inside.empty()) {
        overlayShown = false;
        overlayArea = GfxRect{};
        // Showing the untouched front buffer over the old area is enough to erase the rectangles.
        ShowFront(front, window, changed);
        return D3D_OK;
    }
    // Made on first use and kept until the chain is released. If that fails, the overlay state is
    // unchanged and still describes what is on screen.
    if (!overlayPicture) {
        overlayPicture = MakeSurface(front->Desc(), false, false);
        if (!overlayPicture)
            return E_OUTOFMEMORY;
    }
    const GfxRect whole = GfxFullRect(front->Width(), front->Height());
    // The whole picture is copied again on each call, which removes the previous rectangles from
    // the overlay picture before the new ones are filled in.
    CopyRect(front, whole, overlayPicture.Get(), whole, D3DTEXF_POINT);
    for (const GfxOverlayRect& r : inside)
        Fill(overlayPicture.Get(), r.rect, D3DCLEAR_TARGET, r.color, 1.0f, 0);
    overlayShown = true;
    overlayArea = area;
    ShowFront(overlayPicture.Get(), window, changed);
    return D3D_OK;
}

GfxResult GfxDeviceBase::GetBackBuffer(uint32_t swapChain, uint32_t index, GfxBackBufferType type, GfxSurface** surface)
{
    if (!surface)
        return D3DERR_INVALIDCALL;
    *surface = nullptr;
    if (swapChain != 0 || type != D3DBACKBUFFER_TYPE_MONO || index >= backBuffers.size())
        return D3DERR_INVALIDCALL;
    return Hand<GfxSurface>(backBuffers[index].Get(), surface);
}

GfxResult GfxDeviceBase::GetFrontBufferData(uint32_t swapChain, GfxSurface* destination)
{
    GfxSurfaceBase* dst = OwnSurface(destination);
    // A null or foreign surface has become null in OwnSurface, so the test for dst must stand
    // ahead of the calls on it.
    if (swapChain != 0 || !dst || dst->Desc().Pool != D3DPOOL_SYSTEMMEM || dst->Format() != D3DFMT_A8R8G8B8 ||
        dst->IsLocked())
        return D3DERR_INVALIDCALL;
    if (loss != LossState::Operational)
        return D3DERR_DEVICELOST;
    GfxSurfaceBase* front = frontBuffer.Get();
    std::vector<uint8_t> frontBytes;
    std::vector<uint8_t> out;
    // The destination's present bytes are loaded too: in full screen, pixels beyond the front
    // buffer's size keep their old values when the result is stored.
    if (!front->Load(&frontBytes) || !dst->Load(&out))
        return D3DERR_DEVICELOST;
    const uint32_t frontPitch = GfxFormatRowBytes(front->Format(), front->Width());
    const uint32_t frontBpp = GfxFormatBitsPerPixel(front->Format()) / 8;
    // Reads a front pixel as ARGB with alpha forced to 255, whatever the front buffer's format
    // holds there.
    auto frontPixel = [&](uint32_t x, uint32_t y) {
        return PixelConvert::ReadPixel(front->Format(),
                                       frontBytes.data() + static_cast<size_t>(y) * frontPitch + x * frontBpp) |
               0xFF000000u;
    };
    // The destination is A8R8G8B8 with rows packed tightly: at width 800, pixel (10, 2) starts at
    // byte (2 * 800 + 10) * 4 = 6440.
    auto put = [&](uint32_t x, uint32_t y, uint32_t argb) {
        std::memcpy(out.data() + (static_cast<size_t>(y) * dst->Width() + x) * 4, &argb, 4);
    };
    if (!presentParams.Windowed) {
        if (dst->Width() < front->Width() || dst->Height() < front->Height())
            return D3DERR_INVALIDCALL;
        for (uint32_t y = 0; y < front->Height(); ++y)
            for (uint32_t x = 0; x < front->Width(); ++x)
                put(x, y, frontPixel(x, y));
        dst->Store(out);
        return D3D_OK;
    }
    // Windowed: the desktop, black, with the presented picture in the window's client area.
    const GfxDisplayMode desktop = ownerApi->DesktopOf(adapter);
    if (dst->Width() < desktop.Width || dst->Height() < desktop.Height)
        return D3DERR_INVALIDCALL;
    for (uint32_t y = 0; y < dst->Height(); ++y)
        for (uint32_t x = 0; x < dst->Width(); ++x)
            put(x, y, 0xFF000000u);
    GfxRect client;
    // The client area can reach past the desktop, so only the part inside is drawn. An unknown
    // window gives an empty rectangle and the result stays black.
    const GfxRect shown = ownerApi->WindowRect(presentParams.hDeviceWindow, &client)
                              ? GfxIntersect(client, GfxFullRect(desktop.Width, desktop.Height))
                              : GfxRect{};
    if (!GfxIsEmptyRect(shown)) {
        // Not zero here: a client area without width or height would have left nothing to show, so
        // the divisions below are defined.
        const auto cw = static_cast<uint64_t>(client.right - client.left);
        const auto ch = static_cast<uint64_t>(client.bottom - client.top);
        for (int32_t y = shown.top; y < shown.bottom; ++y) {
            // Nearest-pixel scaling from the client area to the front buffer: with a client height
            // of 300 and a front height of 600, row 100 of the client reads row 200. The offset is
            // never negative, because shown lies inside client, and 64 bits keep the product from
            // overflowing.
            const auto fy = static_cast<uint32_t>(static_cast<uint64_t>(y - client.top) * front->Height() / ch);
            for (int32_t x = shown.left; x < shown.right; ++x) {
                const auto fx = static_cast<uint32_t>(static_cast<uint64_t>(x - client.left) * front->Width() / cw);
                put(static_cast<uint32_t>(x), static_cast<uint32_t>(y), frontPixel(fx, fy));
            }
        }
    }
    dst->Store(out);
    return D3D_OK;
}

void GfxDeviceBase::SetGammaRamp(uint32_t swapChain, uint32_t /*flags*/, const GfxGammaRamp* ramp)
{
    // Other swap chain indices and null ramps are ignored silently, as there is no result to
    // report them with.
    if (swapChain == 0 && ramp)
        gamma = *ramp;
}

void GfxDeviceBase::GetGammaRamp(uint32_t swapChain, GfxGammaRamp* ramp)
{
    if (swapChain == 0 && ramp)
        *ramp = gamma;
}

// ---- Creation ----

std::unique_ptr<GfxBacking> GfxDeviceBase::MakeTextureBacking(const GfxTextureShape& /*shape*/)
{
    return nullptr;
}

std::unique_ptr<GfxBacking> GfxDeviceBase::MakeBufferBacking(uint32_t /*usage*/)
{
    return nullptr;
}

bool GfxDeviceBase::CanHoldPlain(GfxFormat /*format*/, GfxPool /*pool*/) const
{
    return true;
}

uint32_t GfxDeviceBase::MaxTargetSide() const
{
    return kGfxMaxSurfaceSide;
}

bool GfxDeviceBase::CanStretch(GfxSurfaceBase* /*source*/, GfxSurfaceBase* /*destination*/) const
{
    return true;
}

// Makes the texture with its backing, then lets Build ask for the surfaces through MakeLevel. The
// reference releases a half-built texture on failure, and the output is written only on success;
// the callers have already set it to null.
template <class Texture, class Interface>
GfxResult GfxDeviceBase::MakeTexture(const GfxTextureShape& shape, Interface** out)
{
    GfxRef<Texture> created(new Texture(core, shape, MakeTextureBacking(shape)));
    const GfxResult r = created->Build(
        [this](GfxObject* texture, GfxBacking* backing, uint32_t face, uint32_t level, const GfxSurfaceDesc& desc,
               bool lockable) { return MakeLevel(texture, backing, face, level, desc, lockable); });
    if (GfxFailed(r))
        return r;
    *out = created.Detach();
    return D3D_OK;
}

// Expects checked arguments. As with textures, a buffer whose memory could not be had is released
// here and never reaches the caller.
template <class Interface>
GfxResult GfxDeviceBase::MakeBuffer(uint32_t length, uint32_t usage, uint32_t format, GfxPool pool, Interface** out)
{
    GfxRef<GfxBuffer<Interface>> created(new GfxBuffer<Interface>(core, usage, format, pool, MakeBufferBacking(usage)));
    const GfxResult r = created->Allocate(length);
    if (GfxFailed(r))
        return r;
    *out = created.Detach();
    return D3D_OK;
}

GfxResult GfxDeviceBase::CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage,
                                       GfxFormat format, GfxPool pool, GfxTexture** texture)
{
    if (!texture)
        return D3DERR_INVALIDCALL;
    *texture = nullptr;
    // The level count goes in by address, so the shape below is built with whatever count the
    // check leaves in it.
    const GfxResult r =
        GfxCheckTextureArguments(core->caps, width, height, &levels, usage, format, pool, TextureRules());
    if (GfxFailed(r))
        return r;
    return MakeTexture<GfxTexture2D>(GfxTextureShape{width, height, levels, usage, format, pool, 1}, texture);
}

GfxResult GfxDeviceBase::CreateCubeTexture(uint32_t edgeLength, uint32_t levels, uint32_t usage, GfxFormat format,
                                           GfxPool pool, GfxCubeTexture** texture)
{
    if (!texture)
        return D3DERR_INVALIDCALL;
    *texture = nullptr;
    const GfxResult r =
        GfxCheckTextureArguments(core->caps, edgeLength, edgeLength, &levels, usage, format, pool, TextureRules());
    if (GfxFailed(r))
        return r;
    // Cube maps hold pictures, never depth.
    if (GfxFormatIsDepth(format))
        return D3DERR_INVALIDCALL;
    // The last value is the number of faces: 6 here, against 1 for a flat texture.
    return MakeTexture<GfxTextureCube>(GfxTextureShape{edgeLength, edgeLength, levels, usage, format, pool, 6},
                                       texture);
}

GfxResult GfxDeviceBase::CreateVertexBuffer(uint32_t length, uint32_t usage, uint32_t fvf, GfxPool pool,
                                            GfxVertexBuffer** buffer)
{
    if (!buffer)
        return D3DERR_INVALIDCALL;
    *buffer = nullptr;
    const GfxResult r = GfxCheckBufferArguments(length, usage, pool);
    if (GfxFailed(r))
        return r;
    return MakeBuffer(length, usage, fvf, pool, buffer);
}

GfxResult GfxDeviceBase::CreateIndexBuffer(uint32_t length, uint32_t usage, GfxFormat format, GfxPool pool,
                                           GfxIndexBuffer** buffer)
{
    if (!buffer)
        return D3DERR_INVALIDCALL;
    *buffer = nullptr;
    // Checked here because GfxCheckBufferArguments is not given the format, and GfxBuffer would
    // treat an unlisted format as 2 bytes per index.
    if (format != D3DFMT_INDEX16 && format != D3DFMT_INDEX32)
        return D3DERR_INVALIDCALL;
    const GfxResult r = GfxCheckBufferArguments(length, usage, pool);
    if (GfxFailed(r))
        return r;
    return MakeBuffer(length, usage, format, pool, buffer);
}

// The shared end of the three surface creators, which validate the arguments and clear the output
// first. The countsAsDefault flag is set for default pool surfaces; the swap chain passes false
// for its own, since Reset tests those by references.
GfxResult GfxDeviceBase::HandSurface(const GfxSurfaceDesc& desc, bool lockable, bool countsAsDefault,
                                     GfxSurface** surface)
{
    // Pictures larger than one resource may be are refused before any memory is asked for.
    if (GfxFormatLevelBytes(desc.Format, desc.Width, desc.Height) > kGfxMaxResourceBytes)
        return E_OUTOFMEMORY;
    GfxRef<GfxSurfaceBase> made = MakeSurface(desc, lockable, countsAsDefault);
    if (!made)
        return E_OUTOFMEMORY;
    *surface = made.Detach();
    return D3D_OK;
}

GfxResult GfxDeviceBase::CreateRenderTarget(uint32_t width, uint32_t height, GfxFormat format,
                                            GfxMultisampleType multisample, uint32_t quality, bool lockable,
                                            GfxSurface** surface)
{
    if (!surface)
        return D3DERR_INVALIDCALL;
    *surface = nullptr;
    if (!GfxSurfaceSizeOk(width, height, MaxTargetSide()) || GfxFormatIsDepth(format) || !CanDrawInto(format) ||
        quality != 0)
        return D3DERR_INVALIDCALL;
    // A multisampled target cannot be lockable, the same rule CompleteParameters applies to back
    // buffers.
    if (!ownerApi->OffersMultisample(adapter, format, multisample) || (lockable && multisample != D3DMULTISAMPLE_NONE))
        return D3DERR_INVALIDCALL;
    return HandSurface(GfxSurfaceDescOf(format, D3DUSAGE_RENDERTARGET, D3DPOOL_DEFAULT, width, height, multisample),
                       lockable, true, surface);
}

GfxResult GfxDeviceBase::CreateDepthStencilSurface(uint32_t width, uint32_t height, GfxFormat format,
                                                   GfxMultisampleType multisample, uint32_t quality, bool /*discard*/,
                                                   GfxSurface** surface)
{
    if (!surface)
        return D3DERR_INVALIDCALL;
    *surface = nullptr;
    if (!GfxSurfaceSizeOk(width, height, MaxTargetSide()) || !GfxFormatIsDepth(format) ||
        !ownerApi->OffersDepthFormat(adapter, format) || quality != 0 ||
        !ownerApi->OffersMultisample(adapter, format, multisample))
        return D3DERR_INVALIDCALL;
    return HandSurface(GfxSurfaceDescOf(format, D3DUSAGE_DEPTHSTENCIL, D3DPOOL_DEFAULT, width, height, multisample),
                       GfxFormatIsLockableDepth(format), true, surface);
}

GfxResult GfxDeviceBase::CreateOffscreenPlainSurface(uint32_t width, uint32_t height, GfxFormat format, GfxPool pool,
                                                     GfxSurface** surface)
{
    if (!surface)
        return D3DERR_INVALIDCALL;
    *surface = nullptr;
    // Plain surfaces use the general size limit instead of MaxTargetSide. The managed pool is
    // refused even though it is a known one.
    if (!GfxSurfaceSizeOk(width, height, kGfxMaxSurfaceSide) || !GfxFormatIsSurfaceFormat(format) ||
        GfxFormatIsDepth(format) || !GfxIsKnownPool(pool) || pool == D3DPOOL_MANAGED || !CanHoldPlain(format, pool))
        return D3DERR_INVALIDCALL;
    return HandSurface(GfxSurfaceDescOf(format, 0, pool, width, height), true, pool == D3DPOOL_DEFAULT, surface);
}

GfxResult GfxDeviceBase::CreateVertexDeclaration(const GfxVertexElement* elements, GfxVertexDeclaration** declaration)
{
    return GfxDeclaration::Create(core, elements, declaration);
}

// ---- Copies and fills ----

GfxSurfaceBase* GfxDeviceBase::OwnSurface(GfxSurface* surface) const
{
    // The cast turns null and objects of another implementation into null, and the core comparison
    // weeds out surfaces of another device. Callers therefore test one pointer for all three
    // cases.
    auto* s = dynamic_cast<GfxSurfaceBase*>(surface);
    return s && s->BelongsTo(core.get()) ? s : nullptr;
}

GfxResult GfxDeviceBase::StretchRect(GfxSurface* source, const GfxRect* sourceRect, GfxSurface* destination,
                                     const GfxRect* destRect, GfxTextureFilter filter)
{
    GfxSurfaceBase* src = OwnSurface(source);
    GfxSurfaceBase* dst = OwnSurface(destination);
    // A surface cannot be copied onto itself, not even between separate rectangles.
    if (!src || !dst || src == dst || src->IsLocked() || dst->IsLocked())
        return D3DERR_INVALIDCALL;
    if (src->Desc().Pool != D3DPOOL_DEFAULT || dst->Desc().Pool != D3DPOOL_DEFAULT)
        return D3DERR_INVALIDCALL;
    if (filter != D3DTEXF_NONE && filter != D3DTEXF_POINT && filter != D3DTEXF_LINEAR)
        return D3DERR_INVALIDCALL;
    if (src->IsDepth() || dst->IsDepth()) {
        // Depth buffers: whole, same size and format, outside a scene, no filtering.
        if (!src->IsDepth() || !dst->IsDepth() || sourceRect || destRect || inScene || filter == D3DTEXF_LINEAR ||
            src->Format() != dst->Format() || src->Width() != dst->Width() || src->Height() != dst->Height())
            return D3DERR_INVALIDCALL;
    } else {
        // Plain texture levels take part only as render targets; a multisampled picture is
        // never drawn into by a copy.
        if ((src->IsTextureLevel() && !src->IsRenderTarget()) || (dst->IsTextureLevel() && !dst->IsRenderTarget()) ||
            dst->IsMultisampled() || !CanStretch(src, dst))
            return D3DERR_INVALIDCALL;
    }
    const GfxRect s = sourceRect ? *sourceRect : GfxFullRect(src->Width(), src->Height());
    const GfxRect d = destRect ? *destRect : GfxFullRect(dst->Width(), dst->Height());
    if (!GfxRectInside(s, src->Width(), src->Height()) || !GfxRectInside(d, dst->Width(), dst->Height()))
        return D3DERR_INVALIDCALL;
    // On a device that is not operational the copy is skipped but success is still returned; the
    // argument errors above are reported either way.
    if (loss == LossState::Operational)
        CopyRect(src, s, dst, d, filter);
    return D3D_OK;
}

GfxResult GfxDeviceBase::GetRenderTargetData(GfxSurface* renderTarget, GfxSurface* destination)
{
    GfxSurfaceBase* src = OwnSurface(renderTarget);
    GfxSurfaceBase* dst = OwnSurface(destination);
    if (!src || !dst || !src->IsRenderTarget() || src->IsMultisampled())
        return D3DERR_INVALIDCALL;
    // Bytes are moved across as they are, without conversion or scaling, so format and size must
    // agree exactly.
    if (dst->Desc().Pool != D3DPOOL_SYSTEMMEM || dst->Format() != src->Format() || dst->Width() != src->Width() ||
        dst->Height() != src->Height() || dst->IsLocked() || src->IsLocked())
        return D3DERR_INVALIDCALL;
    // Unlike StretchRect, this reports the loss, since the caller is waiting for data.
    if (loss != LossState::Operational)
        return D3DERR_DEVICELOST;
    std::vector<uint8_t> bytes;
    if (!src->Load(&bytes))
        return D3DERR_DEVICELOST;
    return dst->Store(bytes) ? D3D_OK : D3DERR_INVALIDCALL;
}

GfxResult GfxDeviceBase::ColorFill(GfxSurface* surface, const GfxRect* rect, GfxColor color)
{
    GfxSurfaceBase* s = OwnSurface(surface);
    if (!s || s->IsLocked() || s->Desc().Pool != D3DPOOL_DEFAULT || s->IsDepth() || !CanDrawInto(s->Format()))
        return D3DERR_INVALIDCALL;
    if (s->IsTextureLevel() && !s->IsRenderTarget())
        return D3DERR_INVALIDCALL;
    const GfxRect r = rect ? *rect : GfxFullRect(s->Width(), s->Height());
    if (!GfxRectInside(r, s->Width(), s->Height()))
        return D3DERR_INVALIDCALL;
    // Skipped without an error while the device is lost, in the same way as a copy in StretchRect.
    if (loss == LossState::Operational)
        Fill(s, r, D3DCLEAR_TARGET, color, 1.0f, 0);
    return D3D_OK;
}

// ---- Targets, scenes, clears ----

GfxResult GfxDeviceBase::SetRenderTarget(uint32_t index, GfxSurface* surface)
{
    if (index >= std::max(1u, core->caps.NumSimultaneousRTs))
        return D3DERR_INVALIDCALL;
    // Within the caps limit but past 0, clearing a slot is accepted as a no-op and setting one is
    // refused. Targets other than index 0 are never stored.
    if (index > 0)
        return surface ? D3DERR_INVALIDCALL : D3D_OK;
    GfxSurfaceBase* s = OwnSurface(surface);
    // Null is refused as well: index 0 can be replaced but not cleared by the caller.
    if (!s || !s->IsRenderTarget())
        return D3DERR_INVALIDCALL;
    // GfxRef takes over a reference that is already counted, so one has to be added first. The old
    // target is let go on assignment, which makes binding the same surface again harmless.
    s->AddRef();
    currentTarget = GfxRef<GfxSurfaceBase>(s);
    // A new render target brings a viewport over all of it.
    currentViewport = GfxViewport{0, 0, s->Width(), s->Height(), 0.0f, 1.0f};
    TargetsChanged();
    return D3D_OK;
}

GfxResult GfxDeviceBase::GetRenderTarget(uint32_t index, GfxSurface** surface)
{
    if (!surface)
        return D3DERR_INVALIDCALL;
    *surface = nullptr;
    if (index >= std::max(1u, core->caps.NumSimultaneousRTs))
        return D3DERR_INVALIDCALL;
    if (index > 0 || !currentTarget)
        return D3DERR_NOTFOUND;
    return Hand<GfxSurface>(currentTarget.Get(), surface);
}

GfxResult GfxDeviceBase::SetDepthStencilSurface(GfxSurface* surface)
{
    // Stays empty for a null surface, which unbinds the depth buffer. A refused surface returns
    // before depthStencil is touched, so the old binding survives.
    GfxRef<GfxSurfaceBase> s;
    if (surface) {
        GfxSurfaceBase* own = OwnSurface(surface);
        if (!own || !(own->Desc().Usage & D3DUSAGE_DEPTHSTENCIL))
            return D3DERR_INVALIDCALL;
        own->AddRef();
        s = GfxRef<GfxSurfaceBase>(own);
    }
    depthStencil = std::move(s);
    TargetsChanged();
    return D3D_OK;
}

GfxResult GfxDeviceBase::GetDepthStencilSurface(GfxSurface** surface)
{
    if (!surface)
        return D3DERR_INVALIDCALL;
    *surface = nullptr;
    if (!depthStencil)
        return D3DERR_NOTFOUND;
    return Hand<GfxSurface>(depthStencil.Get(), surface);
}

GfxResult GfxDeviceBase::BeginScene()
{
    // Scenes do not nest. The flag also blocks Present, PresentOverlay and depth copies until
    // EndScene.
    if (inScene)
        return D3DERR_INVALIDCALL;
    inScene = true;
    return D3D_OK;
}

GfxResult GfxDeviceBase::EndScene()
{
    if (!inScene)
        return D3DERR_INVALIDCALL;
    inScene = false;
    SceneEnded();
    return D3D_OK;
}

// Clears parts of the bound target and depth buffer. Each rectangle is cut to the viewport and
// then to the surface being cleared, because the two surfaces may differ in size.
GfxResult GfxDeviceBase::Clear(uint32_t count, const GfxRect* rects, uint32_t flags, GfxColor color, float z,
                               uint32_t stencil)
{
    constexpr uint32_t kKnown = D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL;
    if (flags == 0 || (flags & ~kKnown) != 0 || (count > 0 && !rects))
        return D3DERR_INVALIDCALL;
    // Written as a negated range test so that NaN is refused too; testing for z below 0 or above 1
    // would let it pass.
    if ((flags & D3DCLEAR_ZBUFFER) && !(z >= 0.0f && z <= 1.0f))
        return D3DERR_INVALIDCALL;
    if (loss != LossState::Operational)
        return D3D_OK;
    if (!currentTarget)
        return D3DERR_INVALIDCALL;
    const uint32_t depthFlags = flags & (D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL);
    // This must come before the stencil test, which reads the format through depthStencil.
    if (depthFlags && !depthStencil)
        return D3DERR_INVALIDCALL;
    if ((flags & D3DCLEAR_STENCIL) && !GfxFormatHasStencil(depthStencil->Format()))
        return D3DERR_INVALIDCALL;

    const GfxRect view{static_cast<int32_t>(currentViewport.X), static_cast<int32_t>(currentViewport.Y),
                       static_cast<int32_t>(currentViewport.X + currentViewport.Width),
                       static_cast<int32_t>(currentViewport.Y + currentViewport.Height)};
    auto clear = [&](const GfxRect& area) {
        // A viewport at (100, 50) of 200 by 100 covers (100,50)-(300,150), so a rectangle
        // (0,0)-(150,100) clears just (100,50)-(150,100).
        const GfxRect r = GfxIntersect(area, view);
        if (GfxIsEmptyRect(r))
            return;
        if (flags & D3DCLEAR_TARGET) {
            const GfxRect t = GfxIntersect(r, GfxFullRect(currentTarget->Width(), currentTarget->Height()));
            if (!GfxIsEmptyRect(t))
                Fill(currentTarget.Get(), t, D3DCLEAR_TARGET, color, z, stencil);
        }
        if (depthFlags) {
            const GfxRect t = GfxIntersect(r, GfxFullRect(depthStencil->Width(), depthStencil->Height()));
            if (!GfxIsEmptyRect(t))
                Fill(depthStencil.Get(), t, depthFlags, color, z, stencil);
        }
    };
    // No rectangles means the whole viewport, which is not necessarily the whole target.
    if (count == 0) {
        clear(view);
    } else {
        for (uint32_t i = 0; i < count; ++i)
            clear(rects[i]);
    }
    return D3D_OK;
}

// ---- Drawing ----

GfxResult GfxDeviceBase::DrawPrimitive(GfxPrimitiveType type, uint32_t startVertex, uint32_t primitiveCount)
{
    GfxResult r = CheckDrawCommon(type);
    // For zero primitives or a device that is not operational, r is a success code here, so the
    // call does nothing and reports no error. State errors are still returned first.
    if (GfxFailed(r) || primitiveCount == 0 || loss != LossState::Operational)
        return r;
    if (primitiveCount > core->caps.MaxPrimitiveCount)
        return D3DERR_INVALIDCALL;
    const uint32_t vertexCount = GfxVertexCountOf(type, primitiveCount);
    // The streams must hold the whole vertex range before the backend is called. A refused draw
    // does not touch the counters below.
    r = CheckVertexStreams(startVertex, vertexCount, false);
    if (GfxFailed(r))
        return r;
    DrawArrays(type, startVertex, vertexCount);
    ++drawCalls;
    drawnPrimitives += primitiveCount;
    return D3D_OK;
}

GfxResult GfxDeviceBase::DrawIndexedPrimitive(GfxPrimitiveType type, int32_t baseVertexIndex, uint32_t minIndex,
                                              uint32_t numVertices, uint32_t startIndex, uint32_t primitiveCount)
{
    GfxResult r = CheckDrawCommon(type);
    if (GfxFailed(r) || primitiveCount == 0 || loss != LossState::Operational)
        return r;
    if (primitiveCount > core->caps.MaxPrimitiveCount || !indices || numVertices == 0)
        return D3DERR_INVALIDCALL;
    // SetIndices is expected to have let in only buffers that passed OwnsIndexBuffer; the static
    // cast does no checking of its own.
    const auto* indexBuffer = static_cast<const GfxIndexBufferOf*>(indices);
    const uint32_t indexCount = GfxVertexCountOf(type, primitiveCount);
    // Added in 64 bits: in 32 bits a start of 0xFFFFFFFF plus 3 indices would wrap to 2 and pass.
    // Start 6 with 30 indices needs a buffer of at least 36.
    if (static_cast<uint64_t>(startIndex) + indexCount > indexBuffer->IndexCount())
        return D3DERR_INVALIDCALL;
    // Every index must fall into the vertex range the caller named: nothing may read past the
    // buffers.
    const uint64_t rangeEnd = static_cast<uint64_t>(minIndex) + numVertices;
    // Reads each index used, so the cost grows with the draw. With minIndex 10 and numVertices 4,
    // the values 10 to 13 pass.
    for (uint32_t i = 0; i < indexCount; ++i) {
        const uint32_t index = indexBuffer->IndexAt(startIndex + i);
        if (index < minIndex || index >= rangeEnd)
            return D3DERR_INVALIDCALL;
    }
    // The base is added in signed 64 bits because it may be negative: base -4 with minIndex 10
    // starts at vertex 6. A start below zero reaches the check as a negative number instead of
    // wrapping.
    r = CheckVertexStreams(static_cast<int64_t>(baseVertexIndex) + minIndex, numVertices, false);
    if (GfxFailed(r))
        return r;
    DrawIndexed(type, baseVertexIndex, minIndex, numVertices, startIndex, indexCount);
    ++drawCalls;
    drawnPrimitives += primitiveCount;
    return D3D_OK;
}

GfxResult GfxDeviceBase::DrawPrimitiveUP(GfxPrimitiveType type, uint32_t primitiveCount, const void* vertices,
                                         uint32_t stride)
{
    GfxResult r = CheckDrawCommon(type);
    if (GfxFailed(r))
        return r;
    // A stride shorter than what the vertex format reads would read past the caller's vertices.
    if (!vertices || stride == 0 || VertexStreamEnd(0) > stride)
        return D3DERR_INVALIDCALL;
    // Comes after the pointer and stride tests, so bad arguments are reported even when nothing
    // would be drawn.
    if (primitiveCount == 0 || loss != LossState::Operational)
        return D3D_OK;
    if (primitiveCount > core->caps.MaxPrimitiveCount)
        return D3DERR_INVALIDCALL;
    const uint32_t vertexCount = GfxVertexCountOf(type, primitiveCount);
    r = CheckVertexStreams(0, vertexCount, true);
    if (GfxFailed(r))
        return r;
    // Limits the bytes read from the caller's memory to the size of one resource. The product
    // needs 64 bits, since count times stride can exceed 32.
    if (static_cast<uint64_t>(vertexCount) * stride > kGfxMaxResourceBytes)
        return D3DERR_INVALIDCALL;
    DrawUser(type, vertexCount, vertices, stride);
    // Drawing from the caller's memory leaves stream 0 unset.
    UnbindStream0();
    ++drawCalls;
    drawnPrimitives += primitiveCount;
    return D3D_OK;
}

// ---- The state hooks ----

const GfxCaps& GfxDeviceBase::StateCaps() const
{
    return core->caps;
}

// Returns false and leaves both outputs unwritten when no target is bound, as after a Reset that
// failed once the bindings were released.
bool GfxDeviceBase::RenderTargetSize(uint32_t* width, uint32_t* height) const
{
    if (!currentTarget)
        return false;
    *width = currentTarget->Width();
    *height = currentTarget->Height();
    return true;
}

bool GfxDeviceBase::CanSample(GfxBaseTexture* texture) const
{
    GfxPool pool;
    // The two texture kinds come from different templates, so each needs its own cast. Null, a
    // foreign type or another device's texture matches neither branch and cannot be sampled.
    if (auto* t = dynamic_cast<GfxTextureBase<GfxTexture>*>(texture); t && t->BelongsTo(core.get()))
        pool = t->Pool();
    else if (auto* c = dynamic_cast<GfxTextureBase<GfxCubeTexture>*>(texture); c && c->BelongsTo(core.get()))
        pool = c->Pool();
    else
        return false;
    return SamplesFrom(pool);
}

bool GfxDeviceBase::OwnsVertexBuffer(GfxVertexBuffer* buffer) const
{
    // A null buffer fails the cast and is reported as not owned, so a caller that allows unbinding
    // has to treat null separately.
    auto* b = dynamic_cast<GfxVertexBufferOf*>(buffer);
    return b && b->BelongsTo(core.get());
}

bool GfxDeviceBase::OwnsIndexBuffer(GfxIndexBuffer* buffer) const
{
    auto* b = dynamic_cast<GfxIndexBufferOf*>(buffer);
    return b && b->BelongsTo(core.get());
}

bool GfxDeviceBase::OwnsDeclaration(GfxVertexDeclaration* declaration) const
{
    auto* d = dynamic_cast<GfxDeclaration*>(declaration);
    return d && d->BelongsTo(core.get());
}

uint32_t GfxDeviceBase::BufferSize(const GfxVertexBuffer* buffer) const
{
    // The cast is unchecked: call this only for a buffer that OwnsVertexBuffer has accepted.
    return static_cast<const GfxVertexBufferOf*>(buffer)->Size();
}

uint32_t GfxDeviceBase::DeclarationStreamEnd(uint32_t stream) const
{
    // Needs a bound declaration that OwnsDeclaration has accepted, as neither null nor the type is
    // tested here. A stream the declaration does not read gives 0.
    return static_cast<const GfxDeclaration*>(vertexDeclaration)->StreamEnd(stream);
}
