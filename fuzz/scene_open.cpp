// Fuzzes the landscape reader with one file's bytes (up to 1 MB): Scene::OpenFromMemory, the entry point the
// program's Open, the tests and this target share, then the same bytes as the clipboard's objects
// (Scene::PasteFromMemory). The seeds are landscapes our writer saved with records of every class the program
// installs (groups, nested groups, placed models, plants, rocks, lights, pictures, walls, edgings, ground covers,
// graders, height grids and maps, ponds, streams and rock borders), records of classes this build cannot make, the
// hostile group files of the group tests (a lattice of groups, a long chain, a member listed again and again, a
// shared member), and each family's records with damaged keys.
//
// The landscape stands on what it stands on in the program: the data folder's files, the resource registries and a
// device (the headless one, drawing nothing), so every class builds its models and textures as it does there.
//
// Whatever the bytes: the open or paste ends, no object is in two groups, every walk over groups ends, the document
// writes itself back, and an accepted file's save opens again with the same records kept. The user's folders are
// an empty scratch folder, so that every new document looks at nothing of the machine's.

#include "app/base/App.h"
#include "app/base/MessageBoxHost.h"
#include "app/document/DocumentClasses.h"
#include "objects/ObjectClasses.h"
#include "app/document/Scene.h"
#include "app/document/Settings.h"
#include "app/document/objects/Group.h"
#include "app/document/objects/Object.h"
#include "core/base/ClassRegistry.h"
#include "core/base/ClassTable.h"
#include "core/io/DataFileSystem.h"
#include "core/io/PropertyStream.h"
#include "engine/device/HeadlessDevice.h"
#include "engine/render/RenderList.h"
#include "engine/resources/Resources.h"
#include "platform/settings/MemorySettingsStore.h"
#include "platform/settings/UserFolders.h"
#include "tests/app/document/TestPlaced.h"
#include "tools/ToolClasses.h"

#include <stdlib.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr size_t kMaxInput = 1 << 20;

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

// What a landscape stands on, made in the order the program makes it and taken down in the reverse one when the
// run ends: made after the application object and the registries' owner, it is destroyed before them, so no
// object outlives the models and textures it holds.
class Landscape
{
public:
    Landscape() : settingsInstall(&store), boxesInstall(&boxes)
    {
        App::Get().ResetForTests();
        InstallDocumentClasses();
        InstallObjectClasses();
        InstallToolClasses();
        ClassTable::RegisterAll(ClassRegistry::Get());
        TestPlaced::Register();
        std::string pattern = (std::filesystem::temp_directory_path() / "brellow-fuzz-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            std::abort();
        folder = pattern;
        SetUserFolderQuery([this](UserFolder) { return folder; });
        files = std::make_unique<DataFileSystem>();
        Resources::Get().CreateRegistries();
        device = std::make_unique<HeadlessDevice>();
        if (!device->Start())
            std::abort();
        settings = std::make_unique<Settings>(store);
        scene = Scene::Create();
        scene->NewDocument();
    }
    ~Landscape()
    {
        RenderList::Get().Clear();
        App::Get().ResetForTests();
        settings.reset();
        device.reset();
        Resources::Get().DeleteRegistries();
        files.reset();
        SetUserFolderQuery(nullptr);
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    Scene* scene = nullptr;

private:
    MemorySettingsStore store;
    ScopedInstall<SettingsStore> settingsInstall;
    // Every message box is answered OK.
    AnsweringOk boxes;
    ScopedInstall<MessageBoxHost> boxesInstall;
    std::string folder;
    std::unique_ptr<DataFileSystem> files;
    std::unique_ptr<HeadlessDevice> device;
    std::unique_ptr<Settings> settings;
};

// No member in two groups or twice in one, every group's walks end and report something.
void WalkGroups(Scene& scene)
{
    SceneObjectList& objects = scene.GetObjects();
    std::set<std::pair<int32_t, uint32_t>> members;
    for (int i = 0; i < objects.GetCount(); ++i)
        if (Group* group = Group::Cast(objects.GetUpdateObject(i)))
            for (const ObjectHandle& member : group->GetMembers())
                Check(members.insert({member.Index, member.Magic}).second);
    {
        // Every group asked in one pass, as a rectangle selection asks them.
        Group::WalkPass pass;
        for (int i = 0; i < objects.GetCount(); ++i) {
            if (Group* group = Group::Cast(objects.GetUpdateObject(i))) {
                (void)group->GetBounds();
                ScreenRect rect;
                (void)group->GetScreenRect(rect);
            }
        }
    }
    std::vector<Object*> inside;
    scene.HitTestScreen(ScreenRect(-100000, -100000, 100000, 100000), inside);
    for (int i = 0; i < objects.GetCount(); ++i)
        objects.GetUpdateObject(i)->SetSelected(true);
    scene.SelectNone();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Landscape landscape;
    Scene* scene = landscape.scene;
    if (size > kMaxInput)
        return 0;
    // The open clears what the last run left; the paste goes into what the open left.
    if (scene->OpenFromMemory(data, size, "fuzz.qdt")) {
        WalkGroups(*scene);
        scene->Update();
        const std::vector<uint8_t> saved = scene->SaveToMemory();
        const size_t kept = scene->GetObjects().CountKeptRecords();
        Check(scene->OpenFromMemory(saved.data(), saved.size(), "fuzz.qdt"));
        Check(scene->GetObjects().CountKeptRecords() == kept);
        WalkGroups(*scene);
    }
    if (scene->PasteFromMemory(data, size)) {
        WalkGroups(*scene);
        App::Get().Undo();
        App::Get().Redo();
        scene->Update();
        (void)scene->SaveToMemory();
    }
    // The next open clears the document; a file it refuses changes nothing.
    App::Get().RunPendingDeletions();
    return 0;
}
