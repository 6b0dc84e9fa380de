#pragma once

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "app/document/Scene.h"
#include "app/document/Settings.h"
#include "platform/settings/MemorySettingsStore.h"
#include "tests/app/base/AnsweringMessageBoxes.h"
#include "tests/app/document/SceneTestSupport.h"
#include "tests/objects/terrain/WithTerrain.h"

// A new landscape with its terrain, once nothing is pending: the settings over a store of their own, message boxes
// answered OK, and what the derived fixture makes before the new document (BeforeNewDocument; a fatal failure there
// ends the set-up).
class LandscapeFixture : public WithTerrain<SceneFixture>
{
protected:
    void SetUp() override
    {
        storeInstall.Install(&store);
        settings = std::make_unique<Settings>(store);
        SceneFixture::SetUp();
        messageBoxesInstall.Install(&messageBoxes);
        BeforeNewDocument();
        if (HasFatalFailure())
            return;
        scene->NewDocument();
        Settle();
    }
    void TearDown() override
    {
        messageBoxesInstall.Restore();
        SceneFixture::TearDown();
        settings.reset();
        storeInstall.Restore();
    }
    virtual void BeforeNewDocument() {}

    MemorySettingsStore store;
    ScopedInstall<SettingsStore> storeInstall;
    std::unique_ptr<Settings> settings;
    AnsweringMessageBoxes messageBoxes{[](const std::string&, uint32_t, QWidget*) { return App::kIdOk; }};
    ScopedInstall<MessageBoxHost> messageBoxesInstall;
};
