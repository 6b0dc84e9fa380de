#pragma once

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>

#include <gtest/gtest.h>

#include "core/base/LogFile.h"
#include "engine/device/HeadlessDevice.h"
#include "engine/device/RenderHost.h"
#include "platform/gfx/NullDevice.h"
#include "platform/gfx/gl/GfxApiFactory.h"
#include "support/LogCapture.h"
#include "support/engine/EngineFixture.h"
#include "tests/engine/TestRenderHost.h"
#include "tests/engine/TestScreenFont.h"

// A fresh application with a headless device (keeping its journal) on the
// graphics layer's null device: the API object comes from a NullApi over
// `options` (set them before InitDevice), screen fonts record what they draw,
// the render host is a TestRenderHost, and the log goes to a file of its own.
class DeviceFixture : public EngineFixture
{
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        services.CaptureLog(log);
        services.InstallRenderHost(host);
        services.InstallScreenFonts(fontFactory);
        services.SetApiFactory([this](GfxBackend backend) -> GfxApi* {
            requestedBackend = backend;
            if (noApi)
                return nullptr;
            api = new NullApi(options);
            return api;
        });
        device = std::make_unique<HeadlessDevice>(true);
        services.KeepDevice(device);
    }

    bool InitDevice() { return device->Init(kViewWindow, nullptr); }

    std::string LogText() const { return log->Text(); }
    // How often the text occurs in the log.
    int LogCount(const std::string& text) const { return log->Count(text); }

    static inline GfxWindow const kViewWindow = reinterpret_cast<GfxWindow>(0x100);

    std::unique_ptr<LogCapture> log;
    TestRenderHost host;
    TestScreenFontFactory fontFactory;
    MemoryApiOptions options;
    NullApi* api = nullptr; // the device holds the reference
    bool noApi = false;
    GfxBackend requestedBackend = GfxBackend::Memory;
    std::unique_ptr<HeadlessDevice> device;
};
