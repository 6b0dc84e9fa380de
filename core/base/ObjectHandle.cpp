/*
 * Turns a control into its handle and, through the object table, a handle back into its control.
 * Streams hold a handle as two keys, read in the order they are written.
 */
#include "core/base/ObjectHandle.h"

#include "core/base/Control.h"
#include "core/base/ObjectTable.h"
#include "core/base/TickPath.h"
#include "core/io/PropertyStream.h"

ObjectHandle::ObjectHandle(const Control* control)
{
    if (control)
        *this = control->handle;
}

BRELLOW_TICK_PATH Control* ObjectHandle::Resolve() const
{
    return ObjectTable::Get().FindObject(*this);
}

void ObjectHandle::Save(PropertyStream& stream) const
{
    stream.WriteInt("Index", Index);
    stream.WriteUInt("Magic", Magic);
}

void ObjectHandle::Load(PropertyStream& stream)
{
    stream.ReadInt("Index", Index, 0);
    stream.ReadUInt("Magic", Magic, 0);
}
