#pragma once

#include <memory>

#include <gtest/gtest.h>

#include "app/document/Settings.h"
#include "core/io/DataFileSystem.h"
#include "engine/device/HeadlessDevice.h"
#include "engine/resources/Resources.h"
#include "platform/settings/SettingsStore.h"
#include "support/LogCapture.h"

// Starts what a scene's tests on a headless device stand on: the log captured, the data folder's files, fresh
// resource registries and the device. A device that does not start is a fatal failure: the caller returns when
// HasFatalFailure().
inline void StartHeadless(std::unique_ptr<LogCapture>& log, std::unique_ptr<DataFileSystem>& files,
                          std::unique_ptr<HeadlessDevice>& device)
{
    log = std::make_unique<LogCapture>();
    files = std::make_unique<DataFileSystem>();
    Resources::Get().CreateRegistries();
    device = std::make_unique<HeadlessDevice>(true);
    ASSERT_TRUE(device->Start());
}

// The same, and then the settings over the store.
inline void StartHeadless(std::unique_ptr<LogCapture>& log, std::unique_ptr<DataFileSystem>& files,
                          std::unique_ptr<HeadlessDevice>& device, std::unique_ptr<Settings>& settings,
                          SettingsStore& store)
{
    StartHeadless(log, files, device);
    if (!testing::Test::HasFatalFailure())
        settings = std::make_unique<Settings>(store);
}
