/*
 * Runs test commands by id: one crashes the program on purpose, the others are rows of a fixed
 * table that say which folders to list, which class to make and how far apart to place the
 * objects. Execute finds the row, and RunRow settles the maker, lists the files, asks about
 * unsaved changes, starts a new document and hands the files to PlaceOnGrid. The maker is settled
 * first, so a row that cannot be built leaves the open document untouched. The objects go into the
 * one current Scene.
 */
#include "app/shell/TestCommands.h"

#include "app/base/App.h"
#include "app/base/MainFrame.h"
#include "app/dialogs/ProgressDlg.h"
#include "app/document/Scene.h"
#include "app/document/SceneShell.h"
#include "app/document/objects/Object.h"
#include "core/base/ClassRegistry.h"
#include "core/base/ClassTable.h"
#include "core/io/DataFileSystem.h"
#include "core/text/StringList.h"

namespace {

// String-table texts: the crash question, the save question, the many-textures note.
constexpr int kCrashQuestion = 6112;
// "Warning!"
constexpr int kCrashCaption = 6114;
constexpr int kSaveQuestion = 3501;
constexpr int kManyTexturesNote = 6113;

QWidget* FrameWidget()
{
    MainFrame* frame = App::Get().GetMainFrame();
    return frame ? frame->GetWidget() : nullptr;
}

bool ClassIsBuilt(const char* name)
{
    // The cast gives null both for an unknown name and for an entry of another type, so either
    // counts as not built, as does an entry that cannot create objects.
    const auto* entry = dynamic_cast<const ClassTableEntry*>(ClassRegistry::Get().FindByName(name));
    return entry && entry->CanCreate();
}

} // namespace

const std::vector<TestCommands::Row>& TestCommands::Rows()
{
    using F = Family;
    // Built once, on the first call, and never changed, so the row pointers FindRow hands out stay
    // valid.
    static const std::vector<Row> rows = {
        {3223, "All accessories", "data\\accessory\\", 3, "Accessory", 240, F::Placed},
        {3222, "All columns", "data\\column\\", 3, "Column", 48, F::Placed},
        {3224, "All plants", "data\\plant\\,data\\plant2\\", 3, "Plant", 96, F::Placed},
        {3257, "All trees", "data\\tree\\", 3, "Plant", 120, F::Placed},
        {3255, "All shrubs", "data\\shrub\\", 3, "Plant", 96, F::Placed},
        {3252, "All rocks", "data\\rock\\model\\", 3, "Rock", 96, F::Placed},
        {3225, "All fountains", "data\\fountain\\", 3, "Fountain", 96, F::Placed},
        {3226, "All waterfalls", "data\\waterfall\\", 3, "Waterfall", 120, F::Placed},
        {3243, "All landscape lights", "data\\light\\", 3, "Light", 60, F::Placed},
        {3244, "All pictures", "data\\picture\\", 0, "Picture", 96, F::Placed},
        {3241, "All doors", "data\\building\\door\\", 3, "Door", 0, F::Attached},
        {3254, "All windows", "data\\building\\window\\", 3, "Window", 0, F::Attached},
        {3242, "All house lights", "data\\building\\light\\", 3, "BuildingLight", 0, F::Attached},
        {3250, "All region materials", "data\\region\\", 0, "Region", 60, F::Material},
        {3249, "All retaining wall materials", "data\\retwall\\", 0, "Region", 60, F::Material},
        {3248, "All rock materials", "data\\rock\\", 0, "Region", 60, F::Material},
        {3251, "All roof materials", "data\\building\\roof\\", 0, "Region", 60, F::Material},
        {3253, "All wall materials", "data\\building\\wall\\,data\\retwall\\", 0, "Region", 60, F::Material},
    };
    return rows;
}

const TestCommands::Row* TestCommands::FindRow(int id)
{
    for (const Row& row : Rows())
        if (row.id == id)
            return &row;
    return nullptr;
}

bool TestCommands::Handles(int id)
{
    return id == kForceCrash || FindRow(id) != nullptr;
}

void TestCommands::Execute(int id)
{
    const Scene* scene = Scene::Get();
    // Stands before both kinds of command, so neither runs during the walkthrough. Without a scene
    // the crash test still goes ahead, while a content row stops later in RunRow.
    if (scene && scene->IsLiveviewRunning())
        return;
    if (id == kForceCrash) {
        CrashTest();
        return;
    }
    if (const Row* row = FindRow(id))
        RunRow(*row);
}

namespace {
// Through a volatile pointer, so the store is kept; the fault is the command's whole point, so a sanitizer build's
// undefined-behaviour checker lets it happen and the crash handler report it, and the compiler is told it is meant.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnull-dereference"
__attribute__((no_sanitize("undefined"))) void WriteToAddressZero()
{
    *static_cast<volatile char*>(nullptr) = 0;
}
#pragma GCC diagnostic pop
} // namespace

void TestCommands::CrashTest()
{
    // Anything but Yes, a closed box included, leaves the program running.
    if (App::CaptionedMessageBox(kCrashQuestion, nullptr, kCrashCaption, App::kMbYesNo | App::kMbIconStop,
                                 FrameWidget()) != App::kIdYes)
        return;
    if (!QuerySaveChanges())
        return;
    // Logged before the write, because nothing after the write is reached.
    App::Log("CrashTest: Forcing a crash");
    WriteToAddressZero();
}

std::vector<std::string> TestCommands::ListFiles(const Row& row)
{
    std::vector<std::string> files;
    DataFileSystem* data = DataFileSystem::Get();
    if (!data)
        return files;
    const std::string folders = row.folders;
    size_t start = 0;
    // Cuts the list at its commas. For "data\plant\,data\plant2\" the comma is at 11, so the
    // second piece starts at 12 and runs to the end at 24; start then becomes 25 and the loop
    // ends. An empty piece is skipped, and the files keep the order of the folders.
    while (start <= folders.size()) {
        size_t comma = folders.find(',', start);
        if (comma == std::string::npos)
            comma = folders.size();
        const std::string folder = folders.substr(start, comma - start);
        if (!folder.empty()) {
            StringList list;
            data->ListFiles(row.kind, folder, list);
            files.insert(files.end(), list.begin(), list.end());
        }
        start = comma + 1;
    }
    return files;
}

int TestCommands::PlaceOnGrid(const std::vector<std::string>& files, float spacing, const Factory& create)
{
    Scene* scene = Scene::Get();
    Vec3 position(0.0f, 0.0f, 0.0f);
    int placed = 0;
    for (const std::string& file : files) {
        Object* object = create(file, position);
        if (object) {
            if (scene)
                scene->AddObject(object, false);
            ++placed;
        }
        // The point moves on even when the maker gave null, so a failed file leaves a gap in the
        // grid. With a spacing of 96, x returns to 0 after 28 objects, as 28 * 96 is exactly 2688;
        // with 240 it does after 12, since 11 * 240 = 2640 is still below the wrap. A spacing of 0
        // keeps every object at the origin.
        position.x += spacing;
        if (position.x >= kGridWrap) {
            position.x = 0.0f;
            position.z += spacing;
        }
    }
    return placed;
}

bool TestCommands::NoteManyTextures(size_t count)
{
    // Exactly 100 textures still pass without the note; 101 bring it up.
    if (count <= static_cast<size_t>(kManyTextures))
        return false;
    App::MessageBox(kManyTexturesNote, nullptr, App::kMbOk | App::kMbIconInformation, FrameWidget());
    return true;
}

void TestCommands::RunRow(const Row& row, const Factory& factory)
{
    const Factory* registered = factory ? nullptr : TestRowFactories::Find(row.className);
    // A factory passed in skips both checks, the registered maker and the class table. Without
    // one, both must succeed, which is why registered can be dereferenced below.
    if (!factory && (!registered || !ClassIsBuilt(row.className))) {
        App::Log("%s: the class %s is not in this build", row.text, row.className);
        return;
    }
    const Factory& make = factory ? factory : *registered;
    std::vector<std::string> files = ListFiles(row);
    if (row.family == Family::Material)
        NoteManyTextures(files.size());
    if (!QuerySaveChanges())
        return;
    Scene* scene = Scene::Get();
    if (!scene)
        return;
    // Replaces the open document, so it must come after the save question; a refusal there returns
    // with the document as it was.
    scene->NewDocument();
    SceneShellWaitCursor wait;
    if (row.family != Family::Material) {
        PlaceOnGrid(files, row.spacing, make);
        return;
    }
    // The material rows show their progress, a step a texture.
    ProgressDlg progress;
    progress.Create("Creating objects...", nullptr);
    progress.SetRange(static_cast<int32_t>(files.size()));
    int32_t done = 0;
    PlaceOnGrid(files, row.spacing, [&](const std::string& file, const Vec3& position) {
        Object* object = make(file, position);
        // Counts files, not objects: the step is taken for a null object too, so the bar reaches
        // its range of files.size().
        progress.SetPos(++done);
        return object;
    });
}

bool TestCommands::QuerySaveChanges()
{
    Scene* scene = Scene::Get();
    // Without a scene there is nothing to lose, so the answer is true; callers that need the scene
    // check for it themselves.
    return !scene || scene->QuerySaveChanges();
}
