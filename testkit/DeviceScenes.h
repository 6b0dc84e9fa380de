#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "platform/gfx/Formats.h"
#include "platform/gfx/Gfx.h"
#include "platform/gfx/Image32.h"

class Device;
class DrawContext;
struct Matrix;
class Texture;
class ViewMatrix;

// The device scenes: pictures drawn through nothing but the Device interface
// (and textures, buffers and draw contexts made through it), so that one suite
// runs on every device. A runner makes the device, gives each scene a SceneRun
// and compares the picture the scene returns with the device's golden picture.
//
// Scenes are deterministic: no clock, no random numbers, no state carried from
// one scene to the next.

// Draws the texture over the whole view (identity transforms, the sky's mode, which neither lights nor tests
// depth), its left edge at u = shift: the moving picture the movie and view tests record.
void DrawPictureOverView(Device& device, Texture* texture, float shift = 0.0f);

// What a scene works with: the device, makers of textures and buffers that it
// releases at the end, frames read back from the device, and the two things
// only the runner knows how to give a device (the frame it draws for a
// background capture, the content of an image it renders).
class SceneRun
{
public:
    SceneRun(Device& device, uint32_t width, uint32_t height);
    ~SceneRun();
    SceneRun(const SceneRun&) = delete;
    SceneRun& operator=(const SceneRun&) = delete;

    // A texture filled level by level: texel(level, x, y) gives an A8R8G8B8
    // word, or for 16-bit formats the 16-bit value in its low half. colorKey
    // marks it Transparent (the keyed span routines).
    using TexelFunction = std::function<uint32_t(uint32_t level, uint32_t x, uint32_t y)>;
    Texture* MakeTexture(const char* name, uint32_t width, uint32_t height, uint32_t levels, GfxFormat format,
                         const TexelFunction& texel, bool colorKey = false);
    // One colour, 4 x 4.
    Texture* MakeSolidTexture(const char* name, uint32_t argb);
    // Hands a texture made here over to the application's texture registry,
    // where model files find their textures by name. False without a
    // registry (the texture then stays with the run).
    bool ShareTexture(Texture* texture);
    GfxVertexBuffer* MakeVertexBuffer(const void* data, uint32_t bytes);
    GfxIndexBuffer* MakeIndexBuffer(const std::vector<uint16_t>& indices);

    // One frame: BeginScene, a draw context over the camera, the drawing, the
    // render items, EndScene; the picture shown, then Present.
    Image32 Frame(const ViewMatrix& view, const Matrix& projection, const std::function<void(DrawContext&)>& draw);
    // The device's back buffer as a picture (opaque). The system-memory
    // surface it is copied through is made once and kept while the back
    // buffer keeps its size and format.
    Image32 ReadBackBuffer();
    // Unbinds the device's streams, indices and textures and lets go of the
    // textures and buffers made so far, so that a scene can be rendered again
    // and again through one run (the benchmarks).
    void ReleaseMade();

    // The time Frame spent drawing (BeginScene to the end of EndScene and the
    // runner's waitForDevice) and reading the picture back, summed over the
    // frames since the last reset; for the benchmarks.
    struct FrameTimes
    {
        double drawSeconds = 0.0;
        // The calling thread's processor time over the same span: what a
        // device that draws on the calling thread spent itself, however busy
        // the machine.
        double drawThreadSeconds = 0.0;
        double readBackSeconds = 0.0;
        uint32_t frames = 0;
    };
    FrameTimes times;

    Device& device;
    uint32_t width;
    uint32_t height;

    // Set by the runner: the frame the device draws when it captures the
    // walkthrough background, and the content of images it renders.
    std::function<void(std::function<void()>)> setFrameRenderer;
    std::function<void(std::function<void(DrawContext&)>)> setImageContent;
    // Set by a runner whose device draws behind the caller's back (OpenGL):
    // returns once the frame's drawing is done, so that it counts as drawing.
    std::function<void()> waitForDevice;

private:
    GfxRef<GfxSurface> readBackCopy;
    GfxSurfaceDesc readBackDesc{};
    std::vector<std::unique_ptr<Texture>> textures;
    std::vector<GfxRef<GfxVertexBuffer>> vertexBuffers;
    std::vector<GfxRef<GfxIndexBuffer>> indexBuffers;
};

struct DeviceScene
{
    const char* name;
    uint32_t width;
    uint32_t height;
    Image32 (*render)(SceneRun& run);
};

// Every scene, in a fixed order.
const std::vector<DeviceScene>& DeviceScenes();

// Writes the scene's name (test names and messages show it).
void PrintTo(const DeviceScene& scene, std::ostream* out);

// A lamp's corona while the eye takes one long step from the open to behind
// a wall: the frames below, one under another (the scene's width, its height
// times kCoronaWalkFrameCount), 1/30 s apart. Not among the scenes with
// goldens: the devices draw coronas differently by design (the software
// device not at all), and what hides the glow behind the wall is its fading,
// not the depth test.
enum CoronaWalkFrame
{
    // In the open, the glow faded in: drawn without the corona, then with it.
    CoronaWalkClearWithout,
    CoronaWalkClear,
    // Behind the wall, the first to the fourth frame after the step.
    CoronaWalkHidden1,
    CoronaWalkHidden2,
    CoronaWalkHidden3,
    CoronaWalkHidden4,
    // Behind the wall, drawn without the corona.
    CoronaWalkHiddenWithout,
    kCoronaWalkFrameCount
};
const DeviceScene& CoronaWalkScene();
// The corona's alpha at each frame of the last run (0 for the frames drawn
// without it).
const std::vector<float>& CoronaWalkAlphas();

// Translucent billboards that overlap, turned and faded, in runs of two textures, behind and in front of a wall:
// drawn one by one (the top frame), then through a BillboardBatch (the frame under it), then left out (the bottom
// frame). Not among the scenes with goldens: the frames are compared with each other on each device.
const DeviceScene& BillboardBatchScene();

// The golden picture's file name for a device: "software-textured-mesh.png".
std::string GoldenFileName(const std::string& device, const DeviceScene& scene);
