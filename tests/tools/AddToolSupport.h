#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/document/objects/PropertyPanel.h"
#include "app/document/properties/PropList.h"
#include "core/io/DataFileSystem.h"
#include "engine/device/HeadlessDevice.h"
#include "support/LogCapture.h"
#include "tests/tools/ToolTestSupport.h"

// What the add tools' tests stand on: a panel factory that records the tool-mode panels asked for, the fixture that
// drives the current tool by presses, moves, right clicks and keys and runs the next frame, and the fixture of the
// real add tools over the fake ground with a headless device, every built class's defaults put back after each test.

// A panel in tool mode over a class's defaults, as the interface layer would make one.
class RecordingPanel : public PropertyPanel
{
public:
    RecordingPanel(int panelClassId, PropList& list) : classId(panelClassId), defaults(&list) {}
    int GetClassId() const override { return classId; }
    bool IsDefaultPropsMode() const override { return true; }

    int classId;
    PropList* defaults;
};

class RecordingPanelFactory : public PropertyPanelFactory
{
public:
    std::unique_ptr<PropertyPanel> CreateForDefaults(int classId, PropList& defaults) override
    {
        ++made;
        return std::make_unique<RecordingPanel>(classId, defaults);
    }
    int made = 0;
};

// The tool fixture with the recording panels and the input of the current tool.
class CreateToolFixture : public ToolFixture
{
protected:
    void SetUp() override;
    void TearDown() override;

    // The start of the next frame: deferred deletions, deferred requests, the scene's update.
    void NextFrame();
    // The selection in a fixed order (new objects may go before others in the scene's order).
    std::vector<Object*> SelectedObjects();
    static std::vector<Object*> Sorted(std::vector<Object*> objects);
    // Press and release of the left button, a right click, a move and a key, given to the current tool.
    void Press(const ScreenPoint& at);
    void RightClick(const ScreenPoint& at);
    void Move(const ScreenPoint& at);
    void Key(int key);
    // The scene's objects of exactly the class T.
    template <class T>
    std::vector<T*> ObjectsOf()
    {
        std::vector<T*> found;
        const SceneObjectList& list = scene->GetObjects();
        for (int i = 0; i < list.GetCount(); ++i) {
            Object* object = list.GetUpdateObject(i);
            if (auto* typed = dynamic_cast<T*>(object); typed && object->GetClassId() == typed->T::GetClassId())
                found.push_back(typed);
        }
        return found;
    }
    // The scene's objects of the class id (exactly).
    std::vector<Object*> ObjectsOfClass(int classId);

    RecordingPanelFactory factory;
    ScopedInstall<PropertyPanelFactory> factoryInstall;
};

// The real add tools over the fake ground (at height 5), on a headless device with the data folder, the classes of
// the tools built initialised; the accessory's default model is a small box made here. Every class's default list
// is put back as it was after each test.
class AddToolFixture : public CreateToolFixture
{
protected:
    static constexpr const char* kBox = "createtoolbox";

    static void SetUpTestSuite();
    void SetUp() override;
    void TearDown() override;

    // The default lists of the object classes whose add tools are built.
    static std::vector<PropList*> BuiltDefaultLists();
    static void MakeBox();
    // The point on the ground plan (the objects lay their points on the ground themselves).
    static Vec3 Flat(const Vec3& p) { return Vec3(p.x, 0.0f, p.z); }

    std::unique_ptr<LogCapture> log;
    std::unique_ptr<DataFileSystem> files;
    std::unique_ptr<HeadlessDevice> device;
    std::vector<std::pair<PropList*, PropList>> savedDefaults;
};
