// The program as its entry puts it together, the catalogue included, with a landscape of objects that each add fixed
// entries to material lists: three categories of ten items in all. The program test of the material list starts it
// on a private X server and opens the list from the menu as a user does.

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <QApplication>

#include "app/base/App.h"
#include "app/document/DocumentClasses.h"
#include "app/document/Scene.h"
#include "app/document/objects/Object.h"
#include "app/shell/AppCommandLineInfo.h"
#include "app/shell/AppStartup.h"
#include "app/shell/FatalBox.h"
#include "app/view/ViewClasses.h"
#include "catalog/CatalogClasses.h"
#include "core/base/ClassRegistry.h"
#include "core/base/ClassTable.h"
#include "core/base/ObjectTable.h"
#include "core/base/TimeMs.h"
#include "core/math/Box.h"
#include "core/math/Matrix.h"
#include "core/text/PathUtils.h"
#include "engine/EngineClasses.h"
#include "platform/gfx/gl/GlContext.h"
#include "platform/process/Process.h"
#include "tests/support/TestClass.h"

namespace {

struct Entry
{
    const char* category;
    const char* item;
    float quantity;
    int32_t unitKind;
};

// An object of the test's landscape: it adds its entries to every material list built.
class ListedObject : public Object
{
public:
    explicit ListedObject(const ObjectHandle& ownHandle) : Object(ownHandle) {}

    TEST_CLASS(ListedObject, Object);

    void AddToMaterialList() override
    {
        for (const Entry& entry : entries)
            Scene::Get()->AddMaterialItem(entry.category, entry.item, entry.quantity, entry.unitKind);
    }
    // It takes no room and stands at the origin.
    const Box& GetBounds() override { return bounds; }
    Matrix GetTransform() override { return Matrix(); }
    void SetTransform(const Matrix&) override {}

    std::vector<Entry> entries;

private:
    Box bounds;
};

const std::vector<std::vector<Entry>> kObjects = {
    {{"Plants", "Rose", 3.0f, 0},
     {"Plants", "Tulip", 12.0f, 0},
     {"Plants", "Fern", 2.0f, 0},
     {"Plants", "Hosta", 5.0f, 0}},
    {{"Ground", "Sod", 14400.0f, 5}, {"Ground", "Mulch", 3456.0f, 6}, {"Ground", "Edging", 360.0f, 1}},
    {{"Fences", "Rail", 84.0f, 1}, {"Fences", "Post", 8.0f, 0}, {"Fences", "Gate", 1.0f, 0}},
};

} // namespace

int main(int argc, char** argv)
{
    ::setenv("QT_QPA_PLATFORM", "xcb", 0);
    ::setenv("QT_ENABLE_HIGHDPI_SCALING", "0", 1);
    if (argc == 2 && std::strcmp(argv[1], GlContext::kProbeArgument) == 0)
        return GlContext::RunProbeHelper(argc, argv);
    AppStartup::InstallCrashHandler(Process::ProgramFolder());
    GlContext::SetProbeHelper(Process::ProgramPath());
    GlContext::StartProbe();
    QApplication application(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    FatalBox fatalBox;
    ScopedInstall<FatalErrorHost> fatalBoxInstall(&fatalBox);

    InstallEngineClasses();
    InstallDocumentClasses();
    InstallViewClasses();
    InstallCatalogClasses();
    ClassTable::RegisterAll(ClassRegistry::Get());
    ListedObject::Register();
    InitHighResTimer();

    App& app = App::Get();
    app.SetBuildStamp(Process::FormatBuildStamp(__DATE__, __TIME__));
    AppCommandLineInfo(app.GetCommandLine()).Parse(argc, argv);
    if (app.GetCommandLine().softwareRendering)
        GlContext::CancelProbe();
    const bool started = app.InitInstance();
    GlContext::CancelProbe();
    if (!started)
        return 0;
    AppStartup::InstallCrashHandler(HomeFolder());

    if (Scene* scene = Scene::Get()) {
        for (const std::vector<Entry>& entries : kObjects) {
            auto* object = static_cast<ListedObject*>(ObjectTable::Get().CreateObject(ListedObject::classId));
            if (!object)
                continue;
            object->entries = entries;
            scene->AddObject(object, true);
        }
        // The test's landscape is never saved: closing the frame asks nothing.
        scene->SetModifiedFlag(false);
    }
    App::Log("Material list test landscape ready");

    const int exitCode = app.Run();
    app.Teardown();
    return exitCode;
}
