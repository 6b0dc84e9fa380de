#pragma once

#include <memory>

#include "app/document/Settings.h"
#include "core/io/DataFileSystem.h"
#include "engine/device/HeadlessDevice.h"
#include "platform/settings/MemorySettingsStore.h"
#include "support/LogCapture.h"
#include "tests/app/document/SceneTestSupport.h"

// The scene of the tests over the data folder of the home folder (the build's, or a scratch folder the test makes
// first) with the log captured, fresh registries, the settings and a headless device that keeps a journal of what
// it is asked to draw.
class SceneDeviceFixture : public SceneFixture
{
protected:
    // In SetUp, after SceneFixture::SetUp: the services over the device (started here). A failure is fatal: the
    // caller returns when HasFatalFailure().
    // api: the memory backend, or the null device over it, which can fail the calls a test names.
    void StartServices(std::unique_ptr<HeadlessDevice> headless = std::make_unique<HeadlessDevice>(true),
                       HeadlessDevice::Api api = HeadlessDevice::Api::Memory)
    {
        services.UseRenderList();
        services.CaptureLog(log);
        services.OpenDataFiles(files);
        services.CreateRegistries();
        device = std::move(headless);
        services.KeepDevice(device);
        ASSERT_TRUE(device->Start(api));
        services.MakeSettings(settings, store);
    }

    std::unique_ptr<LogCapture> log;
    std::unique_ptr<DataFileSystem> files;
    std::unique_ptr<HeadlessDevice> device;
    MemorySettingsStore store;
    std::unique_ptr<Settings> settings;
};
