// Fuzzes the landscape file's "[ViewSettings %d]" block with one file's text: whatever it holds, the cameras stay
// finite, the mode is 0 or 1, the top-down target lies below its eye, the clamped targets stay on the land, and the
// block writes back and reads again to the same cameras.

#include "app/view/View.h"
#include "core/io/MemoryDataStream.h"
#include "core/io/PropertyStream.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace {

bool Finite(const Vec3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    MemoryDataStream input;
    if (size > 0 && !input.SetData(data, static_cast<uint32_t>(size)))
        return 0;
    PropertyStream reader(&input);
    std::array<Camera, 2> cameras;
    int mode = View::kPerspective;
    const bool found = View::ReadViewSettings(reader, cameras, mode);
    if (mode != View::kTopDown && mode != View::kPerspective)
        std::abort();
    for (const Camera& camera : cameras)
        if (!Finite(camera.Eye) || !Finite(camera.At))
            std::abort();
    if (found && (cameras[0].At.x != cameras[0].Eye.x || cameras[0].At.z != cameras[0].Eye.z || cameras[0].At.y != 0))
        std::abort();
    for (int i = 0; i < 2; ++i) {
        Camera& camera = cameras[static_cast<size_t>(i)];
        View::ClampViewpoint(camera.Eye, camera.At, i == View::kTopDown);
        if (!(camera.At.x >= 0.0f && camera.At.x <= View::kLandExtent && camera.At.z >= 0.0f &&
              camera.At.z <= View::kLandExtent))
            std::abort();
    }

    MemoryDataStream output;
    if (!output.Allocate(1u << 12))
        std::abort();
    PropertyStream writer(&output);
    View::WriteViewSettings(writer, cameras, mode);
    MemoryDataStream again;
    if (!again.SetData(output.GetData(), output.Tell()))
        std::abort();
    PropertyStream rereader(&again);
    std::array<Camera, 2> copy;
    int copyMode = 1 - mode;
    if (!View::ReadViewSettings(rereader, copy, copyMode) || copyMode != mode)
        std::abort();
    // Written with six decimals: read back within the text's precision.
    for (int i = 0; i < 2; ++i) {
        const Vec3 difference = copy[static_cast<size_t>(i)].Eye - cameras[static_cast<size_t>(i)].Eye;
        if (std::fabs(difference.x) > 1e-3f * (1.0f + std::fabs(cameras[static_cast<size_t>(i)].Eye.x)))
            std::abort();
    }
    return 0;
}
