/*
 * Writes and reads the keys after those of the base class, in the same order both ways, and
 * derives bounds and matrix from the position alone.
 */
#include "tests/app/document/TestPlaced.h"

#include "core/io/PropertyStream.h"

TestPlaced::TestPlaced(const ObjectHandle& ownHandle) : Object(ownHandle) {}

void TestPlaced::Load(PropertyStream& stream)
{
    Object::Load(stream);
    stream.ReadString("Name", name, "");
    // The current model is handed in as the default, whereas a missing name becomes empty.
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
    // Rebuilt on each call, because position is public and can change at any time.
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
    // Only the translation is taken; rotation and scale in the matrix are dropped.
    position = Vec3(transform._41, transform._42, transform._43);
}
