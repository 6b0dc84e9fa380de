// The program as its entry puts it together, the catalogue included, with a landscape of objects that each add fixed
// entries to material lists: three categories of ten items in all. The program test of the material list starts it
// on a private X server and opens the list from the menu as a user does.

#include <memory>
#include <string>
#include <vector>

#include "app/base/App.h"
#include "app/shell/AppEntry.h"
#include "app/document/Scene.h"
#include "app/document/objects/Object.h"
#include "catalog/CatalogClasses.h"
#include "core/base/ObjectTable.h"
#include "core/math/Box.h"
#include "core/math/Matrix.h"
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

// The catalogue above the shell, and the landscape of listed objects once the program has started.
class ProgramParts : public AppEntryParts
{
public:
    void InstallClasses() override { InstallCatalogClasses(); }
    void RegisterClasses() override { ListedObject::Register(); }
    int Run(App& app) override
    {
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
        return app.Run();
    }
};

} // namespace

int main(int argc, char** argv)
{
    return RunAppEntry(argc, argv, Process::FormatBuildStamp(__DATE__, __TIME__),
                       [] { return std::make_unique<ProgramParts>(); });
}
