#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/document/Scene.h"
#include "app/document/Settings.h"
#include "platform/settings/MemorySettingsStore.h"
#include "tests/app/base/AnsweringMessageBoxes.h"
#include "tests/app/document/SceneTestSupport.h"
#include "tests/app/document/TestPlaced.h"

// A new landscape whose files may hold the tests' placed objects: the scene with its settings in memory, a clipboard
// in memory, and message boxes answered OK, each one's text and type kept in order.
class PlacedLandscapeFixture : public SceneFixture
{
protected:
    static void SetUpTestSuite()
    {
        SceneFixture::SetUpTestSuite();
        TestPlaced::Register();
    }
    void SetUp() override
    {
        services.InstallSettingsStore(store);
        services.MakeSettings(settings, store);
        SceneFixture::SetUp();
        messageBoxesInstall.Install(&messageBoxes);
        scene->NewDocument();
    }
    void TearDown() override
    {
        messageBoxesInstall.Restore();
        SceneFixture::TearDown();
    }

    MemorySettingsStore store;
    AnsweringMessageBoxes messageBoxes{[this](const std::string& text, uint32_t type, QWidget*) {
        messages.push_back(text);
        types.push_back(type);
        return App::kIdOk;
    }};
    ScopedInstall<MessageBoxHost> messageBoxesInstall;
    std::unique_ptr<Settings> settings;
    MemoryClipboard clipboard;
    std::vector<std::string> messages;
    std::vector<uint32_t> types;
};
