#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include "app/base/App.h"
#include "app/controls/UISkin.h"
#include "app/document/Settings.h"
#include "catalog/chooser/ArtBrowser.h"
#include "core/io/DataFileSystem.h"
#include "core/io/ResourceInfo.h"
#include "core/text/PathUtils.h"
#include "platform/gfx/Image32.h"
#include "platform/gfx/codecs/ImageCodec.h"
#include "platform/settings/MemorySettingsStore.h"
#include "tests/app/dialogs/DialogFixture.h"
#include "tests/app/document/SceneTestSupport.h"
#include "tests/core/DataTestSupport.h"

inline constexpr char kCatalogTests[] = "catalog_tests";

// Runs answer on the next modal dialog once it is open (its exec's loop has started).
inline void AnswerNextDialog(std::function<void(QWidget* dialog)> answer)
{
    QTimer::singleShot(0, [answer] {
        for (int attempt = 0; attempt < 200 && !QApplication::activeModalWidget(); ++attempt)
            QApplication::processEvents(QEventLoop::AllEvents, 5);
        if (QWidget* dialog = QApplication::activeModalWidget())
            answer(dialog);
    });
}

// The chooser's tests: a scratch home with catalog folders written by the test, the data files over it, the preview
// cache and the resource registries, the settings over a store in memory, the skin, and the resource information
// the test reads in. The run's remembered category and pane height start afresh for each test.
class ChooserFixture : public DialogFixture<SceneFixture, kCatalogTests>
{
protected:
    void SetUpDialog() override
    {
        services.InstallSettingsStore(store);
        services.MakeScratchFolder(folder);
        services.OpenDataFiles(files);
        services.CreateRegistries();
        services.MakeSettings(settings, store);
        skin = std::make_unique<UISkin>();
        app.SetResourceInfo(std::make_unique<ResourceInfo>());
        ArtBrowser::ResetRunState();
    }
    void TearDown() override
    {
        app.SetResourceInfo(nullptr);
        skin.reset();
        ArtBrowser::ResetRunState();
        SceneFixture::TearDown();
    }

    // A file of the folder, empty (a model's name is all the listing needs).
    void Touch(const std::string& relative) { folder->Write(relative, std::string()); }
    // A small picture file (its format by its extension).
    void Picture(const std::string& relative, uint32_t argb = 0xFF336699u, uint32_t width = 8, uint32_t height = 8)
    {
        std::vector<uint8_t> bytes;
        const bool jpeg = relative.size() > 4 && relative.compare(relative.size() - 4, 4, ".jpg") == 0;
        ImageCodec::Encode(Image32(width, height, argb), jpeg ? ImageFileFormat::Jpg : ImageFileFormat::Bmp, bytes);
        folder->WriteBytes(relative, bytes);
    }
    // A resource information file written and read in, as the program reads it at start-up.
    void Inf(const std::string& relative, const std::string& text)
    {
        folder->Write(relative, text);
        std::string name = relative;
        for (char& c : name)
            c = c == '/' ? '\\' : c;
        app.GetResourceInfo()->ReadText(text, name);
    }
    // The file titles of the grid's items, in order.
    static std::vector<std::string> Titles(const std::vector<std::string>& paths);
    MemorySettingsStore store;
    std::unique_ptr<ScratchFolder> folder;
    std::unique_ptr<DataFileSystem> files;
    std::unique_ptr<Settings> settings;
    std::unique_ptr<UISkin> skin;
};

inline std::vector<std::string> ChooserFixture::Titles(const std::vector<std::string>& paths)
{
    std::vector<std::string> titles;
    for (const std::string& path : paths)
        titles.push_back(FileTitle(path));
    return titles;
}
