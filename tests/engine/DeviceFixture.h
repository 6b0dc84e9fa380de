#pragma once

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>

#include <gtest/gtest.h>

#include "core/base/LogFile.h"
#include "engine/device/RenderHost.h"
#include "platform/gfx/NullDevice.h"
#include "platform/gfx/gl/GfxApiFactory.h"
#include "tests/engine/EngineFixture.h"
#include "engine/device/HeadlessDevice.h"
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
        logPath = testing::TempDir() + "brellow_device_test_" + std::to_string(getpid()) + ".txt";
        ASSERT_NE(LogFile::Get().Open(logPath.c_str()), nullptr);
        RenderHost::Install(&host);
        TestScreenFont::Install();
        GfxSetApiFactory([this](GfxBackend backend) -> GfxApi* {
            requestedBackend = backend;
            if (noApi)
                return nullptr;
            api = new NullApi(options);
            return api;
        });
        device = std::make_unique<HeadlessDevice>(true);
    }

    void TearDown() override
    {
        device.reset();
        GfxSetApiFactory({});
        TestScreenFont::Uninstall();
        RenderHost::Install(nullptr);
        LogFile::Get().Close();
        std::remove(logPath.c_str());
        EngineFixture::TearDown();
    }

    bool InitDevice() { return device->Init(kViewWindow, nullptr); }

    std::string LogText() const
    {
        std::ifstream in(logPath, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // How often the text occurs in the log.
    int LogCount(const std::string& text) const
    {
        const std::string log = LogText();
        int count = 0;
        for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + text.size()))
            ++count;
        return count;
    }

    static inline GfxWindow const kViewWindow = reinterpret_cast<GfxWindow>(0x100);

    std::string logPath;
    TestRenderHost host;
    MemoryApiOptions options;
    NullApi* api = nullptr; // the device holds the reference
    bool noApi = false;
    GfxBackend requestedBackend = GfxBackend::Memory;
    std::unique_ptr<HeadlessDevice> device;
};
