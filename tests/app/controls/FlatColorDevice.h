#pragma once

// A device for the tests of the controls and dialogs that render through the device's render-to-image operation:
// every picture it renders is one flat colour (a new colour for each call when a list is given), and it keeps the
// view, size and projection of every call. It becomes the program's device for its life.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "core/image/DibSection.h"
#include "core/math/Matrix.h"
#include "core/math/ViewMatrix.h"
#include "engine/device/Device.h"
#include "engine/soft/SwDevice.h"

class FlatColorDevice : public SwDevice
{
public:
    struct Call
    {
        ViewMatrix view;
        Model* model = nullptr;
        uint32_t width = 0;
        uint32_t height = 0;
        uint32_t clearColor = 0;
        Matrix projection;
    };

    explicit FlatColorDevice(uint32_t rgb) : colors{rgb}
    {
        previous = CurrentDevice;
        CurrentDevice = this;
    }
    explicit FlatColorDevice(std::vector<uint32_t> rgbs) : colors(std::move(rgbs))
    {
        previous = CurrentDevice;
        CurrentDevice = this;
    }
    ~FlatColorDevice() override
    {
        if (CurrentDevice == this)
            CurrentDevice = previous;
    }

    std::unique_ptr<DibSection> RenderToImage(const ViewMatrix& view, Model* object, uint32_t width, uint32_t height,
                                              uint32_t clearColor, const Matrix& projection,
                                              GfxSurface** outSurface) override
    {
        calls.push_back({view, object, width, height, clearColor, projection});
        if (onRender)
            onRender();
        if (outSurface)
            *outSurface = nullptr;
        if (failing)
            return nullptr;
        const uint32_t rgb = colors.empty() ? 0 : colors[(calls.size() - 1) % colors.size()];
        auto dib = DibSection::Create(static_cast<int32_t>(width), static_cast<int32_t>(height), 24);
        if (!dib)
            return nullptr;
        for (int32_t y = 0; y < dib->Height(); ++y) {
            uint8_t* row = dib->Row(y);
            for (int32_t x = 0; x < dib->Width(); ++x) {
                row[3 * x] = static_cast<uint8_t>(rgb);
                row[3 * x + 1] = static_cast<uint8_t>(rgb >> 8);
                row[3 * x + 2] = static_cast<uint8_t>(rgb >> 16);
            }
        }
        return dib;
    }

    std::vector<uint32_t> colors;
    std::vector<Call> calls;
    bool failing = false;
    // Called during every rendering (what the caller set up for it can be looked at).
    std::function<void()> onRender;

private:
    Device* previous = nullptr;
};
