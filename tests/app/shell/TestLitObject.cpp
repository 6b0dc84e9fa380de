#include "tests/app/shell/TestLitObject.h"

#include "core/base/ClassRegistry.h"
#include "core/base/ClassTable.h"
#include "engine/lightmap/LightmapBuilder.h"
#include "engine/model/Model.h"

int TestLitObject::classId = 0;

TestLitObject::TestLitObject(const ObjectHandle& ownHandle) : Object(ownHandle) {}

TestLitObject::~TestLitObject() = default;

int TestLitObject::Register()
{
    static ClassTableEntry entry("TestLitObject", classId, CreateInstance<TestLitObject>);
    if (classId == 0)
        entry.SetClassId(ClassRegistry::Get().Register(&entry));
    return classId;
}

bool TestLitObject::IsKindOf(int id) const
{
    return id == classId || Object::IsKindOf(id);
}

int TestLitObject::GetClassId() const
{
    return classId;
}

const char* TestLitObject::GetClassName() const
{
    return "TestLitObject";
}

const Box& TestLitObject::GetBounds()
{
    bounds = model ? model->GetBounds() : Box();
    return bounds;
}

void TestLitObject::ComputeLighting(LightingJob& job)
{
    auto* builder = dynamic_cast<LightmapBuilder*>(&job);
    if (!builder)
        return;
    if (onPass)
        onPass(*builder);
    if (model && !builder->IsCancelled())
        model->AddToLightmapBuilder(*builder);
}
