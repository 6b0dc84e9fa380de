/*
 * Ties an object to a place on a host's outline, and finds, moves, saves and restores that tie.
 * The geometry is left to a function given by the caller, which measures one host and fills in a
 * record. Both searches work on a scratch record and copy it out on success, so a failed search
 * leaves the earlier tie intact.
 */
#include "objects/structures/OutlineAttachment.h"

#include "app/document/SceneObjectIterator.h"
#include "app/document/objects/Object.h"
#include "core/io/PropertyStream.h"

Object* OutlineAttachment::ResolveHost(int hostClassId) const
{
    Object* object = Object::ResolveObject(host);
    // A class id of zero or less matches nothing.
    return object && hostClassId > 0 && object->IsKindOf(hostClassId) ? object : nullptr;
}

void OutlineAttachment::Save(PropertyStream& stream) const
{
    host.Save(stream);
    stream.WriteInt("ID", pointId);
    stream.WriteFloat("Dist", dist);
}

void OutlineAttachment::Load(PropertyStream& stream)
{
    ObjectHandle saved;
    saved.Load(stream);
    stream.ReadInt("ID", pointId, 0);
    stream.ReadFloat("Dist", dist, 0.0f);
    // The saved handle belongs to the file, so the stream translates it into the object it loaded;
    // without one the host becomes null.
    Control* mapped = saved.IsNull() ? nullptr : stream.RemapHandle(saved);
    host = mapped ? ObjectHandle(mapped) : ObjectHandle();
}

bool OutlineAttachment::FindNearestHost(int hostClassId, const Vec3& point, const NearestPoint& nearest,
                                        OutlineAttachment& out)
{
    if (hostClassId <= 0 || !nearest)
        return false;
    const Vec3 top = point + Vec3(0.0f, 1.0f, 0.0f);
    float best = kNoHost;
    OutlineAttachment found;
    SceneObjectIterator walk;
    while (Object* object = walk.NextSceneObject()) {
        if (!object->IsKindOf(hostClassId))
            continue;
        OutlineAttachment record;
        const float distance = nearest(*object, point, top, record);
        // The strict comparison keeps the first of equally near hosts and rejects a kNoHost
        // answer.
        if (distance < best) {
            best = distance;
            found = record;
        }
    }
    if (!(best < kNoHost))
        return false;
    out = found;
    return true;
}

bool OutlineAttachment::SlideOnHost(int hostClassId, const Vec3& point, const NearestPoint& nearest)
{
    Object* object = ResolveHost(hostClassId);
    if (!object || !nearest)
        return false;
    OutlineAttachment record = *this;
    if (!(nearest(*object, point, point + Vec3(0.0f, 1.0f, 0.0f), record) < kNoHost))
        return false;
    *this = record;
    return true;
}
