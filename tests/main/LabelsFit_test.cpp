// Every dialog and panel of the program shows each of its texts whole, in the program's font at 96 dots an inch: a
// table over the dialogs and one over every object class's panels (its add tool's and an object's), each text
// measured against the rectangle its control draws it in (LabelFit.h). A number field of a panel over one object
// shows its number.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QLineEdit>
#include <QPageSize>
#include <QPrinter>
#include <QWidget>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/controls/UISkin.h"
#include "catalog/wizards/LandscapeWizard.h"
#include "catalog/wizards/StyleWizards.h"
#include "catalog/wizards/WizardDlg.h"
#include "catalog/wizards/import/MaterialImportWizard.h"
#include "app/dialogs/BackPictureDlg.h"
#include "app/dialogs/EnvironmentSettings.h"
#include "app/dialogs/GrowthDlg.h"
#include "app/dialogs/HardwareSettings.h"
#include "app/dialogs/MovieDoneDlg.h"
#include "app/dialogs/PlantSearchDlg.h"
#include "app/dialogs/PlantZoneDlg.h"
#include "app/dialogs/PrintScaleDlg.h"
#include "app/dialogs/ProgramSettings.h"
#include "app/dialogs/ProgressDlg.h"
#include "app/document/Scene.h"
#include "app/document/Settings.h"
#include "app/document/objects/Object.h"
#include "app/document/properties/DefaultPropSet.h"
#include "app/document/properties/PropList.h"
#include "app/shell/PromptDlg.h"
#include "app/document/PlantSearch.h"
#include "catalog/CustomMaterialDlg.h"
#include "catalog/MatListDlg.h"
#include "catalog/chooser/ArtBrowser.h"
#include "core/base/ClassTable.h"
#include "core/base/ClassDescriptor.h"
#include "core/base/ClassRegistry.h"
#include "core/text/PathUtils.h"
#include "core/io/DataFileSystem.h"
#include "engine/sound/SoundSystem.h"
#include "platform/resources/StringTable.h"
#include "platform/settings/MemorySettingsStore.h"
#include "platform/sound/SoundDevice.h"
#include "support/GuiApplication.h"
#include "support/WidgetsApplication.h"
#include "support/app/AppFixture.h"
#include "tests/main/LabelFit.h"
#include "ui/panels/PanelFactory.h"
#include "ui/dialogs/ShowHideDlg.h"
#include "ui/dialogs/SnapSettings.h"
#include "ui/dialogs/TerrainSettings.h"
#include "ui/panels/PropDlg.h"
#include "ui/panels/TextDlg.h"
#include "ui/panels/ValueGroups.h"

namespace {

// Gives each test a scene, settings kept in memory and the bundled data files, all made anew,
// while the widgets application is started once for the whole suite. The tests build dialogs,
// wizard pages or panels on top of this and expect an empty list from LabelsThatDoNotFit.
class LabelsFitTest : public AppFixture
{
public:
    static void SetUpTestSuite() { WidgetsApplication::Start("main_tests"); }
    static void TearDownTestSuite() { WidgetsApplication::Stop(); }

protected:
    // The home folder is set before the data file system is made, and the settings store is
    // installed before the settings are made from it. The scene comes last, after the classes are
    // initialised. A fatal failure here keeps the test's body from running.
    void SetUp() override
    {
        AppFixture::SetUp();
        BRELLOW_REQUIRE_GUI();
        // The bundled data: the pictures and lists the dialogs show.
        SetHomeFolder(std::string(BRELLOW_SOURCE_DIR) + "/");
        files = std::make_unique<DataFileSystem>();
        services.CreateRegistries();
        services.InstallSettingsStore(store);
        services.StartSound(app.GetSoundSystem(), nullptr);
        services.MakeSettings(settings, store);
        skin = std::make_unique<UISkin>();
        ClassRegistry::Get().InitClasses();
        scene = Scene::Create();
        ASSERT_NE(scene, nullptr);
    }
    // GoogleTest calls this even after a SetUp that stopped early, and resetting an empty pointer
    // does nothing. The skin goes before the base fixture is taken down and the data files go
    // last. The default property sets are reached through free functions and not through a member,
    // so they are cleared by hand.
    void TearDown() override
    {
        skin.reset();
        AppFixture::TearDown();
        ClearDefaultProps();
        files.reset();
    }

    // Members are destroyed in reverse order, so the store, declared first, outlives the settings
    // made with it.
    MemorySettingsStore store;
    std::unique_ptr<DataFileSystem> files;
    std::unique_ptr<Settings> settings;
    std::unique_ptr<UISkin> skin;
    // A plain pointer that the fixture does not delete.
    Scene* scene = nullptr;
};

TEST_F(LabelsFitTest, EveryDialogShowsItsTextsWhole)
{
    // The two sets of facts give the program settings dialog its two forms: one left at the
    // defaults, the other marked as hardware with a long adapter name, which asks much of the
    // label's width.
    ProgramSettings::DeviceFacts software;
    ProgramSettings::DeviceFacts hardware;
    hardware.software = false;
    hardware.adapter = "Mesa llvmpipe (LLVM 15.0.6, 256 bits) OpenGL 4.5 core profile";
    HardwareSettings::Caps caps;
    // PDF output needs no real printer, and the fixed Letter page keeps the dialog's figures
    // independent of the machine's default paper.
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setPageSize(QPageSize(QPageSize::Letter));
    // The text dialog is given this string's address, so the string must outlive the dialog;
    // declared outside the loop, it does.
    const std::string text = "A label's text";
    struct Case
    {
        const char* dialog;
        std::function<std::unique_ptr<QWidget>()> make;
    };
    // Each row holds a function that makes its dialog, not the dialog itself, so a dialog is built
    // only at its turn and destroyed before the next one. The functions capture the locals above
    // by reference and must not be kept beyond this test.
    const Case cases[] = {
        {"Program settings, software device", [&] { return std::make_unique<ProgramSettings>(nullptr, software); }},
        {"Program settings, hardware device", [&] { return std::make_unique<ProgramSettings>(nullptr, hardware); }},
        {"Hardware settings", [&] { return std::make_unique<HardwareSettings>(nullptr, caps); }},
        {"Environment settings", [] { return std::make_unique<EnvironmentSettings>(nullptr); }},
        {"Background picture settings", [] { return std::make_unique<BackPictureDlg>(nullptr); }},
        {"Print to scale", [&] { return std::make_unique<PrintScaleDlg>(nullptr, printer); }},
        {"Movie done", [] { return std::make_unique<MovieDoneDlg>(nullptr, "/home/someone/Movies/garden walk.avi"); }},
        {"Progress", [] { return std::make_unique<ProgressDlg>(); }},
        {"Save question", [] { return std::make_unique<PromptDlg>(LoadString(3501), 0x23, nullptr); }},
        {"Technical support", [] { return std::make_unique<PromptDlg>(LoadString(3520), 0x40, nullptr); }},
        {"Project material list", [this] { return std::make_unique<MatListDlg>(nullptr, *scene); }},
        {"Text", [&] { return std::make_unique<TextDlg>(nullptr, &text); }},
        {"Plant growth", [] { return std::make_unique<GrowthDlg>(nullptr); }},
        {"Plant hardiness zones", [] { return std::make_unique<PlantZoneDlg>(nullptr); }},
        {"Plant search", [] { return std::make_unique<PlantSearchDlg>(PlantSearch(), nullptr); }},
        {"Custom materials", [] { return std::make_unique<CustomMaterialDlg>(CustomMaterialList(), nullptr); }},
        {"Show/hide objects", [] { return std::make_unique<ShowHideDlg>(nullptr); }},
        {"Snap and grid settings", [] { return std::make_unique<SnapSettings>(nullptr); }},
        {"Terrain settings", [] { return std::make_unique<TerrainSettings>(nullptr); }},
        {"Artwork chooser",
         [] {
             return std::make_unique<ArtBrowser>(
                 nullptr, FileKindOfPath("plant.ism"), std::string("data\\plant\\Hosta.ism"),
                 std::vector<std::string>{"data\\plant\\", "data\\tree\\"}, "Plants", ClassIds::Plant);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dialog);
        const std::unique_ptr<QWidget> dialog = c.make();
        // Showing the dialog makes Qt activate its layouts, so that the controls have their final
        // sizes when they are measured.
        dialog->show();
        // The check is not fatal, so one run reports the misses of all the dialogs, each under its
        // name from the trace.
        EXPECT_THAT(LabelsThatDoNotFit(*dialog), testing::IsEmpty());
    }
}

// Every page of the Landscape, House and Pond Wizards, walked with Next, in feet and in metres.
TEST_F(LabelsFitTest, EveryWizardPageShowsItsTextsWhole)
{
    for (const bool metric : {false, true}) {
        // The unit is set before the wizards are built, so that pages which read it as they are
        // made see the right one.
        settings->SetMetric(metric);
        SCOPED_TRACE(metric ? "metric" : "feet");
        // Walked with Next up to shown pages; the pages after are made without being shown (the map's icons
        // read the styles' objects, which need the graphics device).
        auto walk = [](WizardDlg& frame, const char* name, int shown) {
            SCOPED_TRACE(name);
            frame.show();
            frame.Start();
            for (int page = 0; page < frame.GetPageCount(); ++page) {
                SCOPED_TRACE(page);
                WizardPage* current = frame.GetPage(page);
                // A page reached with Next must be the active one, or the measuring would be of a
                // page the user does not see yet. Later pages are created, initialised and shown
                // by hand, in that order.
                if (page < shown) {
                    EXPECT_EQ(frame.GetActivePageIndex(), page);
                } else {
                    ASSERT_TRUE(current->CreatePage(&frame));
                    ASSERT_TRUE(current->InitPage());
                    current->show();
                }
                EXPECT_THAT(LabelsThatDoNotFit(*current), testing::IsEmpty());
                // Next is pressed only while another page to be shown follows: with 5 shown it is
                // pressed after pages 0 to 3, and page 4 is measured as the last active one.
                if (page + 1 < shown)
                    frame.OnNext();
            }
            // The frame is measured once more as a whole, which takes in its own controls beside
            // the pages.
            EXPECT_THAT(LabelsThatDoNotFit(frame), testing::IsEmpty());
        };
        {
            // Each wizard has a block of its own, so it is gone before the next is made. The pages
            // are declared after the frame and so destroyed before it; a Qt parent destroyed first
            // would delete its children, which must not happen to objects on the stack.
            WizardDlg frame(WizardDlg::kTemplateId, nullptr, LandscapeWizard::kHelpTopic);
            LandscapeWizardPages pages;
            pages.AddTo(frame);
            walk(frame, "Landscape Wizard", 5);
        }
        {
            WizardDlg frame(WizardDlg::kTemplateId, nullptr, StyleWizard::House().helpTopic);
            HouseWelcomePage welcome;
            HouseStylePage style;
            HouseCompletePage complete;
            frame.AddPage(&welcome, 2081);
            frame.AddPage(&style, 2080);
            frame.AddPage(&complete, 2079);
            walk(frame, "House Wizard", 3);
        }
        {
            WizardDlg frame(WizardDlg::kTemplateId, nullptr, StyleWizard::Pond().helpTopic);
            PondWelcomePage welcome;
            PondStylePage style;
            PondCompletePage complete;
            frame.AddPage(&welcome, 2076);
            frame.AddPage(&style, 2077);
            frame.AddPage(&complete, 2078);
            walk(frame, "Pond Wizard", 3);
        }
    }
    // A failed ASSERT inside walk returns from the lambda only, so this line is still reached.
    settings->SetMetric(false);
}

// Every page of the Material Import Wizard: the welcome and kind pages walked with Next, the file and completion
// pages made without being shown (the file page asks for a file as it is shown).
TEST_F(LabelsFitTest, EveryMaterialImportPageShowsItsTextsWhole)
{
    WizardDlg frame(WizardDlg::kTemplateId, nullptr, MaterialImportWizard::kHelpTopic);
    MaterialImportPages pages;
    pages.AddTo(frame);
    frame.show();
    frame.Start();
    for (int page = 0; page < frame.GetPageCount(); ++page) {
        SCOPED_TRACE(page);
        WizardPage* current = frame.GetPage(page);
        // Pages 0 and 1 are reached through the frame, with a single Next after page 0. Pages 2
        // and 3 are made by hand, so Next never leads to the file page.
        if (page < 2) {
            EXPECT_EQ(frame.GetActivePageIndex(), page);
        } else {
            ASSERT_TRUE(current->CreatePage(&frame));
            ASSERT_TRUE(current->InitPage());
            current->show();
        }
        // The frame never makes this page active, so the call it would get on being reached is
        // made here, before its texts are measured.
        if (page == 3)
            current->OnSetActive();
        EXPECT_THAT(LabelsThatDoNotFit(*current), testing::IsEmpty());
        if (page == 0)
            frame.OnNext();
    }
}

// Every object class's panels: its add tool's over the class's defaults and an edit panel over a new object.
TEST_F(LabelsFitTest, EveryPanelShowsItsTextsWhole)
{
    // Counts the panels measured, add and edit together, for the check at the end.
    int panels = 0;
    for (const std::unique_ptr<DefaultPropSet>& set : GetDefaultPropSets()) {
        const int classId = set->GetClassId();
        const ClassDescriptor* descriptor = ClassRegistry::Get().FindById(classId);
        // A class without a descriptor is named by its number, so that a failure still tells which
        // one it was.
        const std::string name = descriptor ? descriptor->GetClassName() : std::to_string(classId);
        SCOPED_TRACE(name);
        std::unique_ptr<PropertyPanel> defaults = PanelFactory::Instance().CreateForDefaults(classId, *set->GetList());
        // The cast gives null both when the factory made no panel and when it made one of another
        // type, so the one assertion covers both. It is fatal and ends the test, leaving the
        // remaining classes unmeasured.
        auto* defaultsPanel = dynamic_cast<PropDlg*>(defaults.get());
        ASSERT_NE(defaultsPanel, nullptr);
        // The panel is not shown, so it is given its size by hand; the room of its controls is
        // judged at that size.
        defaultsPanel->resize(PropDlg::kWidth, PropDlg::kHeight);
        EXPECT_THAT(LabelsThatDoNotFit(*defaultsPanel), testing::IsEmpty()) << "add panel";
        ++panels;
        // A class whose new instance is not an Object, or that yields none, has only its add panel
        // measured and counted.
        Object* object = dynamic_cast<Object*>(app.CreateObject(classId));
        if (!object)
            continue;
        std::unique_ptr<PropertyPanel> edit = PanelFactory::Instance().CreateForObjects(classId, {object});
        auto* editPanel = dynamic_cast<PropDlg*>(edit.get());
        ASSERT_NE(editPanel, nullptr);
        editPanel->resize(PropDlg::kWidth, PropDlg::kHeight);
        EXPECT_THAT(LabelsThatDoNotFit(*editPanel), testing::IsEmpty()) << "edit panel";
        ++panels;
    }
    // Keeps the test from passing with little or nothing measured, as it would over an empty list
    // of property sets. Ten classes with both panels are enough to reach 20.
    EXPECT_GE(panels, 20);
}

} // namespace
