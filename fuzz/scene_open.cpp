// Fuzzes the landscape reader with one file's bytes: Scene::OpenFromMemory, the entry point the program's Open, the
// tests and this target share, then the same bytes as the clipboard's objects (Scene::PasteFromMemory). The seeds
// are landscapes our writer saved (groups, nested groups and placed objects with the keys of a placed model).
//
// Whatever the bytes: the open or paste ends, every walk over groups ends, the document writes itself back, and an
// accepted file's save opens again.

#include "app/base/App.h"
#include "app/document/DocumentClasses.h"
#include "app/document/Scene.h"
#include "app/document/Settings.h"
#include "app/document/objects/Group.h"
#include "app/document/objects/Object.h"
#include "core/base/ClassRegistry.h"
#include "core/base/ClassTable.h"
#include "core/io/PropertyStream.h"
#include "platform/settings/MemorySettingsStore.h"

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

// A placed object with the keys of a placed model.
class FuzzPlaced : public Object
{
public:
    explicit FuzzPlaced(const ObjectHandle& ownHandle) : Object(ownHandle) {}
    static int classId;

    bool IsKindOf(int id) const override { return id == classId || Object::IsKindOf(id); }
    int GetClassId() const override { return classId; }
    const char* GetClassName() const override { return "FuzzPlaced"; }
    void Load(PropertyStream& stream) override
    {
        Object::Load(stream);
        stream.ReadString("Model", model, "");
        stream.ReadVector("Position", position, position);
        stream.ReadFloat("Angle", angle, angle);
        stream.ReadVector("Scale", scale, scale);
        stream.ReadUInt("Tint", tint, tint);
    }
    void Save(PropertyStream& stream) override
    {
        Object::Save(stream);
        stream.WriteString("Model", model);
        stream.WriteVector("Position", position);
        stream.WriteFloat("Angle", angle);
        stream.WriteVector("Scale", scale);
        stream.WriteUInt("Tint", tint);
    }
    const Box& GetBounds() override
    {
        box = Box(position, position + Vec3(1, 1, 1));
        return box;
    }
    Matrix GetTransform() override
    {
        Matrix matrix;
        matrix.SetTranslation(position);
        return matrix;
    }
    void SetTransform(const Matrix& matrix) override { position = Vec3(matrix._41, matrix._42, matrix._43); }

    std::string model;
    Vec3 position;
    float angle = 0.0f;
    Vec3 scale{1, 1, 1};
    uint32_t tint = 0;
    Box box;
};
int FuzzPlaced::classId = 0;

Scene* Setup()
{
    InstallDocumentClasses();
    ClassTable::RegisterAll(ClassRegistry::Get());
    static ClassTableEntry entry("FuzzPlaced", FuzzPlaced::classId, CreateInstance<FuzzPlaced>);
    entry.SetClassId(ClassRegistry::Get().Register(&entry));
    static MemorySettingsStore store;
    SettingsStore::Install(&store);
    static Settings settings(store);
    App::SetMessageBoxHandler([](const std::string&, uint32_t, QWidget*) { return App::kIdOk; });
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
