// Fuzzes the landscape reader with one file's bytes: Scene::OpenFromMemory, the entry point the program's Open, the
// tests and this target share, then the same bytes as the clipboard's objects (Scene::PasteFromMemory). The seeds
// are landscapes our writer saved (groups, nested groups and placed objects with the keys of a placed model).
//
// Whatever the bytes: the open or paste ends, every walk over groups ends, the document writes itself back, and an
// accepted file's save opens again.

#include "app/base/App.h"
#include "app/base/MessageBoxHost.h"
#include "app/document/DocumentClasses.h"
#include "app/document/Scene.h"
#include "app/document/Settings.h"
#include "app/document/objects/Group.h"
#include "app/document/objects/Object.h"
#include "core/base/ClassRegistry.h"
#include "core/base/ClassTable.h"
#include "core/io/PropertyStream.h"
#include "platform/settings/MemorySettingsStore.h"
#include "tests/app/document/TestPlaced.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr size_t kMaxInput = 1 << 16;

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

class AnsweringOk : public MessageBoxHost
{
public:
    int ShowMessage(const std::string&, uint32_t, QWidget*) override { return App::kIdOk; }
};

Scene* Setup()
{
    InstallDocumentClasses();
    ClassTable::RegisterAll(ClassRegistry::Get());
    TestPlaced::Register();
    static MemorySettingsStore store;
    static ScopedInstall<SettingsStore> install(&store);
    static Settings settings(store);
    // Every message box is answered OK.
    static AnsweringOk boxes;
    static ScopedInstall<MessageBoxHost> boxesInstall(&boxes);
    App::Get().ResetForTests();
    return Scene::Create();
}

// Every group's walks end and report something.
void WalkGroups(Scene& scene)
{
    SceneObjectList& objects = scene.GetObjects();
    for (int i = 0; i < objects.GetCount(); ++i) {
        Object* object = objects.GetUpdateObject(i);
        if (Group* group = Group::Cast(object)) {
            (void)group->GetBounds();
            ScreenRect rect;
            (void)group->GetScreenRect(rect);
        }
        object->SetSelected(true);
    }
    scene.SelectNone();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Scene* scene = Setup();
    if (size > kMaxInput)
        return 0;
    scene->NewDocument();
    if (scene->OpenFromMemory(data, size, "fuzz.qdt")) {
        WalkGroups(*scene);
        scene->Update();
        const std::vector<uint8_t> saved = scene->SaveToMemory();
        Check(scene->OpenFromMemory(saved.data(), saved.size(), "fuzz.qdt"));
        WalkGroups(*scene);
    }
    scene->NewDocument();
    if (scene->PasteFromMemory(data, size)) {
        WalkGroups(*scene);
        App::Get().Undo();
        App::Get().Redo();
        scene->Update();
        (void)scene->SaveToMemory();
    }
    scene->NewDocument();
    App::Get().RunPendingDeletions();
    return 0;
}
