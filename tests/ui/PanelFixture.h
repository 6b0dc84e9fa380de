#pragma once

// What the panel tests share: the widgets application (offscreen unless the environment chose a platform), a fresh
// application with the scene and its recording shell, an in-memory settings store, the program's skin, the
// program's panel factory, dialogs that answer what a test tells them, and objects whose properties record every
// call.

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <QApplication>

#include <gtest/gtest.h>

#include "app/controls/UISkin.h"
#include "app/document/properties/PropList.h"
#include "platform/settings/MemorySettingsStore.h"
#include "support/GuiApplication.h"
#include "support/WidgetsApplication.h"
#include "tests/app/document/SceneTestSupport.h"
#include "tests/app/document/undo/PropRecordingObject.h"
#include "ui/panels/PanelFactory.h"
#include "ui/panels/PropDlg.h"
#include "ui/panels/ValueGroups.h"

// The colour and text dialogs and the artwork chooser of the groups, answered as the test says.
class AnsweringDialogs : public PanelDialogs
{
public:
    bool PickColor(QWidget*, uint32_t& color) override
    {
        ++colorAsks;
        askedColor = color;
        if (!ok)
            return false;
        color = chosenColor;
        return true;
    }
    bool EditText(QWidget*, std::string& text) override
    {
        ++textAsks;
        askedText = text;
        if (!ok)
            return false;
        text = editedText;
        return true;
    }

    bool ChooseArtwork(QWidget*, int kind, const std::vector<std::string>& folders, const std::string& title,
                       uint32_t classId, std::string& item) override
    {
        asked.push_back(std::to_string(kind) + "|" + testing::PrintToString(folders) + "|" + title + "|" +
                        std::to_string(classId) + "|" + item);
        if (!ok)
            return false;
        item = chosenItem;
        return true;
    }

    bool ok = true;
    std::string chosenItem;
    std::vector<std::string> asked;
    uint32_t chosenColor = 0x00112233;
    std::string editedText;
    int colorAsks = 0;
    int textAsks = 0;
    uint32_t askedColor = 0;
    std::string askedText;
};

class PanelTest : public SceneFixture
{
public:
    // Property ids of the standard list.
    enum : int
    {
        kTitle = 1,
        kSection = 2,
        kLength = 10,
        kName = 11,
        kVisible = 12,
        kKind = 13,
        kColor = 14,
        kNotes = 15,
        kInfo = 16,
        kStatic = 17,
        kRadio = 18,
        kButton = 19,
        kToggle = 20,
        kCamera = 21,
        kCount = 22,
    };

    static void SetUpTestSuite()
    {
        // Offscreen whatever the test command chose: the keyboard focus of a window needs no window manager there.
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        WidgetsApplication::Start("ui_tests");
        SceneFixture::SetUpTestSuite();
        PropRecordingObject::Register();
    }
    static void TearDownTestSuite() { WidgetsApplication::Stop(); }

    // A title, one section and a record of every value type but the pictures.
    static PropList Standard()
    {
        PropList list;
        list.Add(Prop(kTitle, "Edit Thing", Prop::kTypeTitle, "", ""));
        list.Add(Prop(kSection, "Options", Prop::kTypeSection, "", ""));
        list.Add(Prop::FloatNumber(kLength, 1, 12.0f, 2, 0.0f, 1200.0f, "Length"));
        list.Add(Prop(kName, "abc", Prop::kTypeString, "Name", ""));
        list.Add(Prop::Int(kVisible, 1, Prop::kTypeCheck, "Visible"));
        list.Add(Prop::Int(kKind, 0, Prop::kTypeList, "Kind,One,Two,Three"));
        list.Add(Prop::Unsigned(kColor, 0x80102030u, Prop::kTypeColor, "Color"));
        list.Add(Prop(kNotes, "first line\nsecond", Prop::kTypeMultiLine, "", ""));
        list.Add(Prop(kInfo, "one,two", Prop::kTypeInfo, "", ""));
        list.Add(Prop(kStatic, "static", Prop::kTypeStatic, "Label", ""));
        list.Add(Prop::Int(kRadio, 0, Prop::kTypeRadio, "Radio"));
        list.Add(Prop(kButton, "Press", Prop::kTypeButton, "", ""));
        list.Add(Prop(kToggle, "Points", Prop::kTypeToggle, "", ""));
        list.Add(Prop(kCamera, "", Prop::kTypeCamera, "", ""));
        list.Add(Prop::IntNumber(kCount, 5, 0, 10, "Count"));
        return list;
    }

protected:
    void SetUp() override
    {
        SceneFixture::SetUp();
        BRELLOW_REQUIRE_GUI();
        storeInstall.Install(&store);
        skin = std::make_unique<UISkin>();
        factoryInstall.Install(&PanelFactory::Instance());
        dialogsInstall.Install(&dialogs);
    }
    void TearDown() override
    {
        panel.reset();
        dialogsInstall.Restore();
        factoryInstall.Restore();
        skin.reset();
        storeInstall.Restore();
        SceneFixture::TearDown();
    }

    // An object of the standard list (or the given one) in the scene, with its own values.
    PropRecordingObject* AddObject(const std::string& name, PropList list = Standard())
    {
        auto* object = Add<PropRecordingObject>(name);
        object->props = list;
        for (const Prop& prop : list)
            object->values[prop.id] = prop.value;
        return object;
    }
    // The plain panel over the objects, with its groups made.
    PropDlg* Open(const std::vector<Object*>& objects)
    {
        panel = std::make_unique<PropDlg>(objects);
        panel->CreateControls();
        return panel.get();
    }
    template <class Group>
    Group* GroupOf(int id)
    {
        return dynamic_cast<Group*>(panel->FindGroup(id));
    }
    int UndoCount() { return app.GetUndoStack().GetCount(); }
    // The panel shown as the active window, so its edits take the keyboard focus.
    void ShowActive()
    {
        panel->resize(PropDlg::kWidth, 800);
        panel->show();
        panel->activateWindow();
        for (int i = 0; i < 200 && !panel->isActiveWindow(); ++i)
            QApplication::processEvents(QEventLoop::AllEvents, 10);
        ASSERT_TRUE(panel->isActiveWindow());
    }

    MemorySettingsStore store;
    ScopedInstall<SettingsStore> storeInstall;
    std::unique_ptr<UISkin> skin;
    ScopedInstall<PropertyPanelFactory> factoryInstall;
    AnsweringDialogs dialogs;
    ScopedInstall<PanelDialogs> dialogsInstall;
    std::unique_ptr<PropDlg> panel;
};
