/*
 * Creates the graphics device, keeps it usable through loss and reset, and serves the frame: scene
 * begin and end, overlay text, gamma and screenshots. Init makes the API object and the device,
 * then calls DeviceReset, which Restore calls again after a reset that took. The Lost flag links
 * these parts: a Present that finds the device gone or a mode change raises it, Restore clears it,
 * and nothing is presented meanwhile. The gamma curve is kept twice, as the device's ramp and as
 * GammaTable, which captured pictures are remapped through.
 */
#include "engine/device/Device.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/base/DirectXErrorLog.h"
#include "core/base/Program.h"
#include "core/base/TickPath.h"
#include "core/base/TimeMs.h"
#include "engine/device/DeviceObjects.h"
#include "engine/device/RenderHost.h"
#include "engine/device/ScreenFont.h"
#include "engine/window/LiveviewWin.h"
#include "platform/gfx/SurfaceCopy.h"
#include "platform/gfx/codecs/ImageCodec.h"
#include "platform/gfx/gl/GfxApiFactory.h"

Device* CurrentDevice = nullptr;

namespace {

// String-table message: no graphics API of the required version.
constexpr int kNoGraphicsApiMessage = 3521;

// The full-screen resolutions the device may offer, besides the desktop size.
constexpr DisplayResolution kOfferedResolutions[] = {
    {640, 480}, {800, 600}, {1024, 768}, {1280, 720}, {1280, 800}, {1280, 1024}, {1366, 768}, {1600, 900}, {1920, 1080},
};

uint32_t ResultWord(GfxResult result)
{
    return static_cast<uint32_t>(result);
}

void LogFrontBufferError(GfxResult result)
{
    Program::Log("DirectX error getting front buffer %XH: %s", ResultWord(result), GfxResultText(result));
}

} // namespace

// ---- Tables ----

const RenderModeInfo kRenderModes[RenderModeCount] = {
    {"model", "data\\shader\\model.fx", VertexFormatModel},
    {"model_vlit", "data\\shader\\model_vlit.fx", VertexFormatModelColor},
    {"model_lmap", "data\\shader\\model_lmap.fx", VertexFormatModelLightmap},
    {"modelenv", "data\\shader\\modelenv.fx", VertexFormatModel},
    {"modelenv_lmap", "data\\shader\\modelenv_lmap.fx", VertexFormatModelLightmap},
    {"model_icon", "data\\shader\\model_icon.fx", VertexFormatModel},
    {"model_alpha", "data\\shader\\model_alpha.fx", VertexFormatModel},
    {"model_valpha", "data\\shader\\model_valpha.fx", VertexFormatModelColor},
    {"terrain", "data\\shader\\terrain.fx", VertexFormatTerrain},
    {"terrain_lmap0", "data\\shader\\terrain_lmap0.fx", VertexFormatTerrain},
    {"terrain_lmap1", "data\\shader\\terrain_lmap1.fx", VertexFormatTerrain},
    {"region", "data\\shader\\region.fx", VertexFormatTerrain},
    {"regionz", "data\\shader\\regionz.fx", VertexFormatTerrain},
    {"water", "data\\shader\\water.fx", VertexFormatModelColor},
    {"fountain", "data\\shader\\fountain.fx", VertexFormatModelColor},
    {"heightmap", "data\\shader\\heightmap.fx", VertexFormatTerrain},
    {"heightmapz", "data\\shader\\heightmapz.fx", VertexFormatTerrain},
    {"text", "data\\shader\\text.fx", VertexFormatModel},
    {"skybox", "data\\shader\\skybox.fx", VertexFormatModel},
    {"sprite2d", "data\\shader\\sprite2d.fx", VertexFormatScreen},
    {"sprite3d", "data\\shader\\sprite3d.fx", VertexFormatColorUV},
    {"line2d", "data\\shader\\line2d.fx", VertexFormatLine},
    {"line3d", "data\\shader\\line3d.fx", VertexFormatLine},
    {"corona", "data\\shader\\corona.fx", VertexFormatScreen},
    {"copytexture", "data\\shader\\copytexture.fx", VertexFormatScreen},
    {"billboard", "data\\shader\\billboard.fx", VertexFormatModel},
    {"backpicture", "data\\shader\\backpicture.fx", VertexFormatModel},
};

const SharedParameterInfo kSharedParameters[SharedParameterCount] = {
    {"tex0", SharedParameterType::Texture},          {"tex1", SharedParameterType::Texture},
    {"tex2", SharedParameterType::Texture},          {"tex3", SharedParameterType::Texture},
    {"emap", SharedParameterType::Texture},          {"WaterAlpha", SharedParameterType::Float},
    {"LightDir", SharedParameterType::Float3},       {"LightAmbient", SharedParameterType::Float4},
    {"LightDiffuse", SharedParameterType::Float4},   {"EyePos", SharedParameterType::Float3},
    {"World", SharedParameterType::Matrix},          {"View", SharedParameterType::Matrix},
    {"WorldView", SharedParameterType::Matrix},      {"WorldViewProj", SharedParameterType::Matrix},
    {"Projection", SharedParameterType::Matrix},     {"WorldToUV", SharedParameterType::Matrix},
    {"WorldToMaskUV", SharedParameterType::Matrix},  {"WorldToDetailUV", SharedParameterType::Matrix},
    {"WorldToLMapUV", SharedParameterType::Matrix},  {"DiffuseColor", SharedParameterType::Float4},
    {"SimTime", SharedParameterType::Float},         {"NearDetailScale", SharedParameterType::Float2},
    {"FarDetailScale", SharedParameterType::Float2}, {"TerrainFarDetailScale", SharedParameterType::Float2},
};

// The three model formats share a first stride of 32 and differ in the second: 0, 4 with color, 8
// with a lightmap. The other known formats have no second stride, and an unknown one gives 0 for
// both.
VertexFormatStrides VertexFormatStridesOf(int32_t format)
{
    switch (format) {
    case VertexFormatModel:
        return {32, 0};
    case VertexFormatModelColor:
        return {32, 4};
    case VertexFormatModelLightmap:
        return {32, 8};
    case VertexFormatTerrain:
        return {16, 0};
    case VertexFormatScreen:
        return {28, 0};
    case VertexFormatLine:
        return {16, 0};
    case VertexFormatColorUV:
        return {24, 0};
    default:
        return {0, 0};
    }
}

const RenderModeInfo* RenderModeInfoOf(int32_t mode)
{
    // The mode is a plain number, so it is checked before it indexes the table; RenderModeCount
    // itself is already out of range.
    if (mode < 0 || mode >= RenderModeCount)
        return nullptr;
    return &kRenderModes[mode];
}

// Modes without a lightmapped counterpart come back unchanged, and so do the results of this
// function, so applying it twice does no more than applying it once.
int32_t LightmappedModeFor(int32_t mode)
{
    switch (mode) {
    case RenderModeModel:
    case RenderModeModelVlit:
        return RenderModeModelLmap;
    case RenderModeModelEnv:
        return RenderModeModelEnvLmap;
    case RenderModeTerrain:
        return RenderModeTerrainLmap0;
    default:
        return mode;
    }
}

// Not an exact inverse of LightmappedModeFor: ModelVlit becomes ModelLmap there and comes back
// from here as plain Model, so a caller that needs the vertex-lit mode again must remember it.
int32_t UnlitModeFor(int32_t mode)
{
    switch (mode) {
    case RenderModeModelVlit:
    case RenderModeModelLmap:
        return RenderModeModel;
    case RenderModeModelEnvLmap:
        return RenderModeModelEnv;
    case RenderModeTerrainLmap0:
        return RenderModeTerrain;
    default:
        return mode;
    }
}

int32_t VertexLitModeFor(int32_t mode)
{
    switch (mode) {
    case RenderModeModel:
    case RenderModeModelLmap:
        return RenderModeModelVlit;
    default:
        return mode;
    }
}

// ---- Device ----

Device::Device()
{
    // An identity table, so colors map to themselves until ApplyGammaRamp fills in a curve.
    for (int i = 0; i < 256; ++i)
        GammaTable[static_cast<size_t>(i)] = static_cast<uint8_t>(i);
}

Device::~Device()
{
    // The Init of another device may have replaced the pointer since, and that one must stay.
    if (CurrentDevice == this)
        CurrentDevice = nullptr;
    // Torn down in the reverse order of creation: the font made on the device, the device, then
    // the API object that made it.
    OverlayFont.reset();
    if (D3DDevice) {
        D3DDevice->Release();
        D3DDevice = nullptr;
    }
    if (Direct3D) {
        Direct3D->Release();
        Direct3D = nullptr;
    }
}

// Points CurrentDevice here before anything is created and leaves it so even when the answer is
// false, which means that no device could be made.
bool Device::Init(GfxWindow viewWindow, LiveviewWin* liveviewWindow)
{
    CurrentDevice = this;
    ViewWindow = viewWindow;
    LiveviewWindow = liveviewWindow;
    if (LiveviewWindow)
        LiveviewWindow->UseOpenGLSurface(!IsSoftware());

    Direct3D = GfxCreateApi(IsSoftware() ? GfxBackend::Memory : GfxBackend::OpenGL, D3D_SDK_VERSION);
    if (!Direct3D)
        Program::FatalById(kNoGraphicsApiMessage, "");

    if (!CreateDevice() || !D3DDevice)
        return false;
    DeviceReset();

    GfxSurfaceDesc backBuffer;
    {
        // The inner scope gives the back buffer back at once; a device object still held could
        // keep a later reset from taking.
        GfxRef<GfxSurface> surface;
        GfxResult result = D3DDevice->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, surface.Put());
        if (GfxFailed(result))
            LogDirectXError(result);
        result = surface->GetDesc(&backBuffer);
        if (GfxFailed(result))
            LogDirectXError(result);
    }
    CollectDisplayModes(backBuffer.Format);

    ApplyGammaRamp(false);
    return true;
}

// Fills DisplayModes with the candidates that fit the desktop and the width limit and that the
// adapter offers. On a 1366x768 desktop the candidates left are 640x480, 800x600, 1024x768,
// 1280x720 and 1366x768; 1280x800 is dropped for its height.
void Device::CollectDisplayModes(GfxFormat format)
{
    // The sizes adapter 0 offers in the back buffer's format, each once.
    std::vector<DisplayResolution> offered;
    const uint32_t count = Direct3D->GetAdapterModeCount(D3DADAPTER_DEFAULT, format);
    for (uint32_t i = 0; i < count; ++i) {
        GfxDisplayMode mode;
        if (GfxFailed(Direct3D->EnumAdapterModes(D3DADAPTER_DEFAULT, format, i, &mode)))
            continue;
        const DisplayResolution size{static_cast<int32_t>(mode.Width), static_cast<int32_t>(mode.Height)};
        if (std::find(offered.begin(), offered.end(), size) == offered.end())
            offered.push_back(size);
    }

    // The candidates: the usual resolutions and the desktop size, none larger
    // than the desktop, in ascending order. The display mode itself is never
    // changed; the walkthrough window covers the desktop and shows a back
    // buffer of the chosen size.
    std::vector<DisplayResolution> candidates(std::begin(kOfferedResolutions), std::end(kOfferedResolutions));
    GfxDisplayMode desktop;
    const bool desktopKnown = GfxSucceeded(Direct3D->GetAdapterDisplayMode(D3DADAPTER_DEFAULT, &desktop));
    if (desktopKnown) {
        const DisplayResolution desktopSize{static_cast<int32_t>(desktop.Width), static_cast<int32_t>(desktop.Height)};
        if (std::find(candidates.begin(), candidates.end(), desktopSize) == candidates.end())
            candidates.push_back(desktopSize);
        std::erase_if(candidates, [&](const DisplayResolution& size) {
            return size.width > desktopSize.width || size.height > desktopSize.height;
        });
    }
    // The order matters later: low memory keeps the first two entries, and FullscreenResolution
    // takes the last as the largest.
    std::sort(candidates.begin(), candidates.end(), [](const DisplayResolution& a, const DisplayResolution& b) {
        return a.width != b.width ? a.width < b.width : a.height < b.height;
    });

    // Only the width is limited. A 2560x1440 desktop adds its own size to the candidates but loses
    // it again here, leaving 1920x1080 as the largest if the adapter offers it.
    const int32_t maxWidth = Pow2Only ? 1024 : 2048;
    const size_t considered = LowMemory ? std::min<size_t>(2, candidates.size()) : candidates.size();
    DisplayModes.clear();
    for (size_t i = 0; i < considered; ++i) {
        const DisplayResolution& size = candidates[i];
        if (size.width <= maxWidth && std::find(offered.begin(), offered.end(), size) != offered.end())
            DisplayModes.push_back(size);
    }
    // Keeps the list from ending up empty, so FullscreenResolution has an entry to fall back on.
    if (DisplayModes.empty())
        DisplayModes.push_back({640, 480});
}

// Besides answering the window and size to present to, this shows or hides the walkthrough window.
// In windowed mode the size stays 0 by 0 when the view window's rectangle is unavailable or empty.
GfxWindow Device::PresentationWindow(uint32_t& width, uint32_t& height)
{
    width = 0;
    height = 0;
    if (Fullscreen) {
        const DisplayResolution size = FullscreenResolution();
        width = static_cast<uint32_t>(size.width);
        height = static_cast<uint32_t>(size.height);
        if (!LiveviewWindow)
            return ViewWindow;
        LiveviewWindow->ShowFullscreen(size.width, size.height);
        return LiveviewWindow->GetWindowHandle();
    }
    if (LiveviewWindow)
        LiveviewWindow->Hide();
    GfxRect client;
    if (RenderHost::Get().GetWindowScreenRect(ViewWindow, client) && client.right > client.left &&
        client.bottom > client.top) {
        width = static_cast<uint32_t>(client.right - client.left);
        height = static_cast<uint32_t>(client.bottom - client.top);
    }
    return ViewWindow;
}

// The size asked for counts only if it is in DisplayModes; otherwise the last, largest entry is
// used. Asking for 1280x1024 when the list ends with 1366x768 gives 1366x768. While the list is
// still empty, as before CollectDisplayModes has run, any positive size is accepted.
DisplayResolution Device::FullscreenResolution() const
{
    DisplayResolution wanted;
    const bool asked =
        RenderHost::Get().GetFullscreenResolution(wanted.width, wanted.height) && wanted.width > 0 && wanted.height > 0;
    if (asked &&
        (DisplayModes.empty() || std::find(DisplayModes.begin(), DisplayModes.end(), wanted) != DisplayModes.end()))
        return wanted;
    if (!DisplayModes.empty())
        return DisplayModes.back();
    return DisplayResolution{640, 480};
}

void Device::SetDefaultStates() {}

BRELLOW_TICK_PATH void Device::CheckDeviceLost()
{
    if (!Lost || !D3DDevice)
        return;
    // Waits until the user lets go of the window frame, so that dragging does not set off a reset
    // at each step.
    if (RenderHost::Get().IsFrameSizingOrMoving())
        return;
    // Any answer but "still lost" will do, D3D_OK included: SetFullscreen raises Lost on a working
    // device too, and that device also needs its reset.
    if (D3DDevice->TestCooperativeLevel() != D3DERR_DEVICELOST)
        Restore();
}

// Only records the loss; the objects are released later, in Restore. The early return keeps one
// loss from being logged repeatedly.
void Device::OnDeviceLost()
{
    if (Lost)
        return;
    Lost = true;
    Program::Log("Device lost");
}

// A mode change is carried out as a device loss: raising Lost makes Restore reset the device with
// the new value of Fullscreen.
void Device::SetFullscreen(bool on)
{
    const bool changed = on != Fullscreen;
    if (changed) {
        Fullscreen = on;
        Lost = true;
        Program::Log(on ? "Setting fullscreen mode" : "Setting windowed mode");
        // Fullscreen is already false here, so this call takes the linear branch and gives the
        // desktop its normal ramp back before the reset.
        if (!on)
            ApplyGammaRamp(false);
    }
    // Also runs when the mode is unchanged, which makes the call another attempt at restoring a
    // lost device. If the attempt fails, Lost stays set and CheckDeviceLost tries again.
    if (Lost)
        Restore();
    // Taken after Restore, so the time spent on the reset does not count as time in full screen.
    if (changed)
        FullscreenSince = on ? TimeMs() : 0;
}

bool Device::IsSoftware() const
{
    return false;
}

void Device::SetViewportSize(uint32_t width, uint32_t height)
{
    Viewport = GfxViewport{0, 0, width, height, 0.0f, 1.0f};
    // While a reset is pending the size is only kept: the render target may
    // still have its old size, and DeviceReset applies the viewport once the
    // reset has made the new one.
    if (!D3DDevice || Lost)
        return;
    const GfxResult result = D3DDevice->SetViewport(&Viewport);
    if (GfxFailed(result))
        LogDirectXError(result);
}

void Device::ClearCapture() {}

void Device::SetTexture0Clamped(bool clamped)
{
    texture0Clamped = clamped;
    if (!D3DDevice)
        return;
    const uint32_t address = clamped ? D3DTADDRESS_CLAMP : D3DTADDRESS_WRAP;
    D3DDevice->SetSamplerState(0, D3DSAMP_ADDRESSU, address);
    D3DDevice->SetSamplerState(0, D3DSAMP_ADDRESSV, address);
}

CaptureState Device::GetCaptureState() const
{
    return CaptureNone;
}

void Device::CaptureFrame() {}

void Device::SetRenderMode(int32_t mode)
{
    RenderMode = mode;
}

int32_t Device::GetPassCount(int32_t)
{
    return 1;
}

bool Device::BeginScene()
{
    if (!D3DDevice || GfxFailed(D3DDevice->BeginScene()))
        return false;
    InScene = true;
    return true;
}

void Device::EndScene(DrawContext&)
{
    if (D3DDevice)
        D3DDevice->EndScene();
    InScene = false;
    if (!ScreenshotFile.empty())
        WriteScreenshot();
}

void Device::WriteScreenshot()
{
    const std::string file = std::move(ScreenshotFile);
    // A moved-from string has unspecified contents, so it is cleared explicitly. Taking the
    // request away before any work also means that a failed screenshot is not tried again at the
    // next EndScene.
    ScreenshotFile.clear();
    // Failed until the file is written.
    ScreenshotFailed = true;
    if (!D3DDevice)
        return;

    // The capture texture has the viewport's size: a power-of-two texture
    // could be smaller than the picture it must hold.
    const uint32_t width = Viewport.Width;
    const uint32_t height = Viewport.Height;
    GfxRef<GfxTexture> texture;
    // In full screen the front buffer is copied straight into this texture, and Direct3D 9 demands
    // A8R8G8B8 in system memory for that.
    const GfxResult result =
        D3DDevice->CreateTexture(width, height, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, texture.Put());
    if (GfxFailed(result)) {
        LogFrontBufferError(result);
        return;
    }
    if (!CaptureFrontBuffer(texture.Get()))
        return;

    Image32 picture;
    const GfxRect rect{0, 0, static_cast<int32_t>(width), static_cast<int32_t>(height)};
    GfxRef<GfxSurface> level;
    GfxResult copyResult = texture->GetSurfaceLevel(0, level.Put());
    if (GfxSucceeded(copyResult))
        copyResult = SurfaceCopy::ToImage(level.Get(), &rect, picture);
    if (GfxFailed(copyResult))
        LogDirectXError(copyResult);

    ImageEncodeOptions options;
    options.BmpBits = 24;
    if (GfxFailed(ImageCodec::SaveFile(file, picture, ImageFileFormat::Bmp, options))) {
        Program::Log("Error writing %s", file.c_str());
        return;
    }
    // Reached only when the file was saved; a picture whose copy failed is still written but
    // counts as failed.
    ScreenshotFailed = GfxFailed(copyResult);
}

// This is where a loss is noticed during normal drawing; later frames are skipped until Restore
// succeeds.
void Device::Present()
{
    if (Lost || !D3DDevice)
        return;
    if (D3DDevice->Present(nullptr, nullptr, nullptr) == D3DERR_DEVICELOST)
        OnDeviceLost();
}

bool Device::IsRenderingToImage() const
{
    return RenderingToImage;
}

// Sets the device ramp and GammaTable together, so that captures match the display. Without force
// the host's curve needs full screen, settings and gamma switched on; otherwise both become
// linear. With force the curve is used in a window too.
void Device::ApplyGammaRamp(bool force)
{
    if (!D3DDevice)
        return;
    const RenderHost& host = RenderHost::Get();
    GfxGammaRamp ramp;
    if (!force && (!Fullscreen || !host.HasSettings() || !host.IsGammaEnabled())) {
        for (int i = 0; i < 256; ++i) {
            // Multiplying by 257 spreads 8 bits exactly over 16: 255 becomes 65535 and 128 becomes
            // 32896.
            const auto level = static_cast<uint16_t>(i * 257);
            ramp.red[i] = ramp.green[i] = ramp.blue[i] = level;
            GammaTable[static_cast<size_t>(i)] = static_cast<uint8_t>(i);
        }
    } else {
        float lo = 0.0f;
        float hi = 1.0f;
        // Levels up to lo turn black, those from hi on turn full, and the rest are stretched
        // between. With lo 0.2 and hi 0.8, level 128 gives x = 0.502 and v = 0.503, so the table
        // holds 128 and the ramp 32982.
        host.GetGammaPoints(lo, hi);
        for (int i = 0; i < 256; ++i) {
            const float x = static_cast<float>(i) * (1.0f / 255.0f);
            float v;
            // Testing both ends first means the division runs only with lo below hi, so it cannot
            // divide by zero. Equal points make a step: at 0.5 and 0.5, level 127 goes to 0 and
            // 128 to 1.
            if (x <= lo)
                v = 0.0f;
            else if (x >= hi)
                v = 1.0f;
            else
                v = std::min((x - lo) / (hi - lo), 1.0f);
            // Comparisons with NaN are false, so a NaN point falls through to the division and
            // yields NaN; lrint would give an unspecified result for it.
            if (!(v >= 0.0f)) // points that are not numbers
                v = 0.0f;
            const float value = v * 255.0f;
            const auto level = static_cast<uint16_t>(std::lrint(value * 257.0f));
            ramp.red[i] = ramp.green[i] = ramp.blue[i] = level;
            GammaTable[static_cast<size_t>(i)] = static_cast<uint8_t>(std::lrint(value));
        }
    }
    D3DDevice->SetGammaRamp(0, D3DSGR_NO_CALIBRATION, &ramp);
}

// Does nothing while the device cannot be reset yet, leaving Lost set for a later call.
void Device::Restore()
{
    if (!D3DDevice || D3DDevice->TestCooperativeLevel() == D3DERR_DEVICELOST)
        return;
    Program::Log("Resetting device");
    OverlayFont.reset();
    // Device objects must be let go before the reset, or it does not take. After a failed reset
    // the next attempt calls Release again with no Restore in between, so Release has to cope with
    // repeated calls.
    DeviceObjects::Release();
    ResetDevice();
    // A reset that did not take (something still holds a device object) leaves
    // the device lost: it must not be used until a later frame resets it.
    if (D3DDevice->TestCooperativeLevel() != D3D_OK)
        return;
    // Cleared before the two calls below, so that code they run which checks Lost, such as
    // SetViewportSize, treats the device as usable.
    Lost = false;
    DeviceReset();
    DeviceObjects::Restore();
}

// Sets up again what a reset discards: viewport, overlay font and gamma ramp. The viewport applied
// is the latest one kept by SetViewportSize, including a size set while the device was lost.
void Device::DeviceReset()
{
    Program::Log("Device::DeviceReset()");
    if (!D3DDevice)
        return;
    GfxResult result = D3DDevice->SetViewport(&Viewport);
    if (GfxFailed(result))
        LogDirectXError(result);

    OverlayFont.reset();
    ScreenFontDesc desc;
    desc.face = "MS Shell Dlg";
    desc.height = kOverlayFontHeight;
    desc.weight = 400;
    desc.charSet = 1;
    std::unique_ptr<ScreenFont> font;
    result = ScreenFont::Create(D3DDevice, desc, &font);
    if (GfxFailed(result))
        LogDirectXError(result);
    // May be null when creation failed; DrawScreenTextLine then draws nothing.
    OverlayFont = std::move(font);
    OverlayFontHeight = kOverlayFontHeight;

    ApplyGammaRamp(false);
}

// Empties the queue as it draws, so a text must be added again for each frame. Texts are dropped
// even when DrawScreenTextLine skips them, as it does while rendering to an image.
void Device::DrawOverlayText(DrawContext&)
{
    for (int32_t i = 0; i < OverlayTextCount; ++i) {
        OverlayTextEntry& entry = OverlayTexts[static_cast<size_t>(i)];
        if (!entry.text.empty())
            DrawScreenTextLine(entry.text.c_str(), entry.x, entry.y, entry.color);
        entry.text.clear();
    }
    OverlayTextCount = 0;
}

void Device::DrawScreenTextLine(const char* text, int32_t x, int32_t y, uint32_t color)
{
    if (IsRenderingToImage() || !OverlayFont)
        return;
    const GfxResult result = OverlayFont->DrawText(text, x, y, color);
    if (GfxFailed(result))
        LogDirectXError(result);
}

void Device::GetViewportRect(GfxRect& rect) const
{
    rect = GfxRect{0, 0, static_cast<int32_t>(Viewport.Width), static_cast<int32_t>(Viewport.Height)};
}

std::string Device::GetAdapterDescription() const
{
    if (!Direct3D)
        return {};
    GfxAdapterIdentifier identifier;
    if (GfxFailed(Direct3D->GetAdapterIdentifier(D3DADAPTER_DEFAULT, 0, &identifier)))
        return {};
    return identifier.Description;
}

// Texts beyond kMaxOverlayTexts are dropped silently until DrawOverlayText empties the queue. A
// null text is stored as an empty one: it takes up an entry but is not drawn.
void Device::AddOverlayText(const ScreenPoint& position, const char* text, uint32_t color)
{
    if (OverlayTextCount >= kMaxOverlayTexts)
        return;
    OverlayTextEntry& entry = OverlayTexts[static_cast<size_t>(OverlayTextCount)];
    entry.text.assign(text ? text : "");
    entry.x = position.x;
    entry.y = position.y;
    entry.color = color;
    ++OverlayTextCount;
}

// Copies the visible picture into level 0 of the texture. Each step runs only if the one before
// succeeded, and failures are logged here, so a caller need not log them again.
bool Device::CaptureFrontBuffer(GfxTexture* texture)
{
    if (!D3DDevice || !texture) {
        LogFrontBufferError(D3DERR_INVALIDCALL);
        return false;
    }
    GfxRef<GfxSurface> level;
    GfxResult result = texture->GetSurfaceLevel(0, level.Put());
    if (GfxFailed(result)) {
        LogFrontBufferError(result);
        return false;
    }
    GfxSurfaceDesc levelDesc;
    result = level->GetDesc(&levelDesc);
    // The pixel loop below writes the full viewport size, so a smaller level would be written past
    // its end.
    if (GfxSucceeded(result) && (levelDesc.Width < Viewport.Width || levelDesc.Height < Viewport.Height))
        result = D3DERR_INVALIDCALL; // smaller than the picture it must hold

    if (GfxSucceeded(result) && Fullscreen) {
        result = D3DDevice->GetFrontBufferData(0, level.Get());
    } else if (GfxSucceeded(result)) {
        // The whole desktop, then the view window's part of it.
        GfxDisplayMode desktop;
        // In a window GetFrontBufferData still delivers the entire screen, so the receiving
        // surface needs the desktop's size, not the window's.
        result = Direct3D ? Direct3D->GetAdapterDisplayMode(D3DADAPTER_DEFAULT, &desktop) : D3DERR_INVALIDCALL;
        GfxRef<GfxSurface> screen;
        if (GfxSucceeded(result))
            result = D3DDevice->CreateOffscreenPlainSurface(desktop.Width, desktop.Height, D3DFMT_A8R8G8B8,
                                                            D3DPOOL_SYSTEMMEM, screen.Put());
        if (GfxSucceeded(result))
            result = D3DDevice->GetFrontBufferData(0, screen.Get());
        GfxRect window;
        if (GfxSucceeded(result) && !RenderHost::Get().GetWindowScreenRect(ViewWindow, window))
            result = E_FAIL;
        if (GfxSucceeded(result)) {
            GfxLockedRect from;
            GfxLockedRect to;
            result = screen->LockRect(&from, nullptr, D3DLOCK_READONLY);
            if (GfxSucceeded(result)) {
                result = level->LockRect(&to, nullptr, 0);
                if (GfxSucceeded(result)) {
                    // Parts of the window beyond the desktop's edges come out black.
                    const int64_t width = Viewport.Width;
                    // Signed 64-bit values keep a negative position negative when compared with
                    // the unsigned desktop size. With window.left at -100, columns 0 to 99 stay
                    // black and column 100 reads desktop column 0.
                    const int64_t height = Viewport.Height;
                    for (int64_t y = 0; y < height; ++y) {
                        // Rows are stepped by Pitch, in bytes, because a locked row can be longer
                        // than its pixels.
                        auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(to.pBits) + y * to.Pitch);
                        const int64_t sy = window.top + y;
                        for (int64_t x = 0; x < width; ++x) {
                            const int64_t sx = window.left + x;
                            uint32_t pixel = 0xFF000000u;
                            if (sx >= 0 && sy >= 0 && sx < desktop.Width && sy < desktop.Height)
                                std::memcpy(&pixel, static_cast<const uint8_t*>(from.pBits) + sy * from.Pitch + sx * 4,
                                            4);
                            row[x] = pixel;
                        }
                    }
                    level->UnlockRect();
                }
                screen->UnlockRect();
            }
        }
    }
    if (GfxFailed(result)) {
        LogFrontBufferError(result);
        return false;
    }
    // GammaTable mirrors the ramp last set, so the picture gets the curve the display applies;
    // with the linear ramp the table is the identity.
    RemapSurfaceColors(level.Get(), GammaTable.data());
    return true;
}
