#include "tests/app/document/TestPlaced.h"

#include "core/base/ClassRegistry.h"
#include "core/base/ClassTable.h"
#include "core/io/PropertyStream.h"

int TestPlaced::classId = 0;

TestPlaced::TestPlaced(const ObjectHandle& ownHandle) : Object(ownHandle) {}

int TestPlaced::Register()
{
    static ClassTableEntry entry("TestPlaced", classId, CreateInstance<TestPlaced>);
    if (classId == 0)
        entry.SetClassId(ClassRegistry::Get().Register(&entry));
    return classId;
}

bool TestPlaced::IsKindOf(int id) const
{
    return id == classId || Object::IsKindOf(id);
}

int TestPlaced::GetClassId() const
{
    return classId;
}

const char* TestPlaced::GetClassName() const
{
    return "TestPlaced";
}

void TestPlaced::Load(PropertyStream& stream)
{
    Object::Load(stream);
    stream.ReadString("Name", name, "");
    stream.ReadString("Model", model, model.c_str());
    stream.ReadVector("Position", position, position);
    stream.ReadFloat("Angle", angle, angle);
    stream.ReadVector("Scale", scale, scale);
    stream.ReadUInt("Tint", tint, tint);
}

void TestPlaced::Save(PropertyStream& stream)
{
    Object::Save(stream);
    stream.WriteString("Name", name);
    stream.WriteString("Model", model);
    stream.WriteVector("Position", position);
    stream.WriteFloat("Angle", angle);
    stream.WriteVector("Scale", scale);
    stream.WriteUInt("Tint", tint);
}

const Box& TestPlaced::GetBounds()
{
    box = Box(position - Vec3(0.5f, 0.5f, 0.5f), position + Vec3(0.5f, 0.5f, 0.5f));
    return box;
}

Matrix TestPlaced::GetTransform()
{
    Matrix matrix;
    matrix.SetTranslation(position);
    return matrix;
}

void TestPlaced::SetTransform(const Matrix& transform)
{
    position = Vec3(transform._41, transform._42, transform._43);
}
