#pragma once

#include <cstdint>
#include <functional>

#include "core/base/ObjectHandle.h"
#include "core/math/Vec3.h"

class Object;
class PropertyStream;

// Where an object that lives on another object's outline hangs: the host, the id of the host outline's point at
// which the segment starts (ids survive point edits) and the fraction along that segment, 0 at that point and 1 at
// the next one. Windows, doors and house lights on a house's walls keep one, and so will stairs on decks and
// patios and gates in fences. The record is what the file keeps; the attached object's placement is always worked
// out again from it and the host's current outline, so a host that moves or changes shape carries what hangs on it.
struct OutlineAttachment
{
    // The distance the nearest-point questions answer when no segment qualifies.
    static constexpr float kNoHost = 9999999.0f;

    ObjectHandle host;
    int32_t pointId = 0;
    float dist = 0.0f;

    // The host when it resolves to a live object of the class; null otherwise (none, gone, or of another class).
    Object* ResolveHost(int hostClassId) const;

    // Writes "Index", "Magic", "ID" and "Dist". The owner writes these after its own keys: they end its record.
    void Save(PropertyStream& stream) const;
    // Reads the four keys in that order (a key that is not the next line reads 0), then names the host by the
    // object the same stream loaded under the saved handle: an object read without its host comes in with none,
    // one read with it hangs on the new copy.
    void Load(PropertyStream& stream);

    // A host's answer to the vertical query segment from a to b: the distance to its nearest outline segment, the
    // record filled in (host, point id, fraction); kNoHost, the record untouched, when no segment qualifies.
    using NearestPoint = std::function<float(Object& host, const Vec3& a, const Vec3& b, OutlineAttachment& record)>;

    // The nearest host of the class to the point over the whole scene, in the scene's order (the first of equally
    // near hosts wins), each asked about the segment from the point to one unit above it. False, out untouched,
    // when no host has a usable segment.
    static bool FindNearestHost(int hostClassId, const Vec3& point, const NearestPoint& nearest,
                                OutlineAttachment& out);
    // The same over this record's own host alone (dragging never moves an object to another host): false when the
    // host does not resolve to the class or has no usable segment; otherwise the record becomes the answer.
    bool SlideOnHost(int hostClassId, const Vec3& point, const NearestPoint& nearest);
};
