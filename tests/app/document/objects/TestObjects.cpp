/*
 * Implements a scene object whose answers come from public fields that a test fills in.
 * Event-style overrides append to a static journal shared by every instance, so the order of calls
 * can be checked across objects, while the plain getters and setters leave no entry. HitTest holds
 * most of the logic: one query can yield up to three hits, numbered 0 to 2 in the second-last
 * argument of RecordHit.
 */
#include "tests/app/document/objects/TestObjects.h"

#include <algorithm>
#include <cmath>

#include "core/geometry/GeometricQueries.h"
#include "core/geometry/RayQuery.h"
#include "engine/render/LightingJob.h"

std::vector<std::string> TestObject::journal;

TestObject::TestObject(const ObjectHandle& ownHandle) : Object(ownHandle) {}

TestObject::~TestObject()
{
    AssignResource(model, static_cast<Resource*>(nullptr));
}

void TestObject::Record(const char* event) const
{
    // The name is read at the time of the call, so anything recorded before a test names the
    // object appears as "?:Event".
    journal.push_back(name + ":" + event);
}

void TestObject::Update()
{
    Record("Update");
    // An empty std::function throws when called, hence the test.
    if (onUpdate)
        onUpdate();
}

void TestObject::Draw(DrawContext&)
{
    Record("Draw");
}

void TestObject::UpdateIfDirty()
{
    Record("UpdateIfDirty");
    Object::UpdateIfDirty();
}

void TestObject::HitTest(RayQuery& query)
{
    // Recorded ahead of the filter, so refused queries show in the journal too.
    Record("HitTest");
    if (!query.Accepts(this) || (selectionOnly && query.purpose != RayQuery::kPurposeSelection))
        return;
    Vec3 point;
    if (IntersectRayBox(bounds, query.start, query.dir, query.length, &point))
        query.RecordHit(this, point, Vec3(0, 1, 0), (point - query.start).Length(), 0, 0);
    const float rise = query.end.y - query.start.y;
    // A level segment has no single crossing, and its zero rise would be the divisor below.
    if (hitsPlane && rise != 0.0f) {
        // Fraction of the segment at the crossing: from y = 10 to y = -10 with the plane at 0, t =
        // -10 / -20 = 0.5. Both end points count as crossings.
        const float t = (planeHeight - query.start.y) / rise;
        if (t >= 0.0f && t <= 1.0f) {
            const Vec3 crossing = query.start + (query.end - query.start) * t;
            const bool overBox = crossing.x >= bounds.min.x && crossing.x <= bounds.max.x &&
                                 crossing.z >= bounds.min.z && crossing.z <= bounds.max.z;
            if (!pickInPlan || overBox)
                query.RecordHit(this, crossing, Vec3(0, 1, 0), (crossing - query.start).Length(), 1, 0);
        }
    }
    if (rectPickWhenSelected && IsSelected()) {
        const Vec3 centre = bounds.Center();
        const Vec3 along = query.end - query.start;
        const float lengthSquared = along.LengthSquared();
        // Projects the centre onto the segment and clamps to its ends; a segment of zero length
        // keeps its start point instead of dividing by zero.
        const float t =
            lengthSquared > 0.0f ? std::clamp((centre - query.start).Dot(along) / lengthSquared, 0.0f, 1.0f) : 0.0f;
        const Vec3 nearest = query.start + along * t;
        const Vec3 size = bounds.max - bounds.min;
        // Half the size reaches the box's edge and one more size grows it, so a box from 0 to 1
        // accepts -1 to 2. Height is not compared.
        if (std::fabs(nearest.x - centre.x) <= 1.5f * size.x && std::fabs(nearest.z - centre.z) <= 1.5f * size.z)
            query.RecordHit(this, nearest, Vec3(0, 1, 0), (nearest - query.start).Length(), 2, 0);
    }
}

bool TestObject::IsPickBoundedByBox() const
{
    return pickBounded && !(rectPickWhenSelected && IsSelected());
}

void TestObject::HitTestPoints(RayQuery&)
{
    Record("HitTestPoints");
}

void TestObject::HitTestOutline(RayQuery&)
{
    Record("HitTestOutline");
}

void TestObject::HitTestSegments(RayQuery&)
{
    Record("HitTestSegments");
}

bool TestObject::GetScreenRect(ScreenRect& rect)
{
    if (!hasScreenRect)
        return false;
    rect = screenRect;
    return true;
}

uint32_t TestObject::GetUpdatePriority() const
{
    return updatePriority;
}

uint32_t TestObject::GetRenderPriority() const
{
    return renderPriority;
}

void TestObject::SetUpdatePriority(uint32_t priority)
{
    updatePriority = priority;
}

void TestObject::SetRenderPriority(uint32_t priority)
{
    renderPriority = priority;
}

const Box& TestObject::GetBounds()
{
    if (reach.IsEmpty())
        return bounds;
    // Kept in a member because a reference is returned; the next call overwrites what earlier
    // callers still refer to.
    reachedBounds = bounds;
    reachedBounds.Extend(reach);
    return reachedBounds;
}

Matrix TestObject::GetTransform()
{
    return transform;
}

void TestObject::SetTransform(const Matrix& matrix)
{
    transform = matrix;
}

Object* TestObject::GetHost()
{
    return host;
}

bool TestObject::IsAttached() const
{
    return host != nullptr;
}

void TestObject::BeginLiveview()
{
    Record("BeginLiveview");
}

void TestObject::PrepareLiveview()
{
    Record("PrepareLiveview");
}

void TestObject::EndLiveview()
{
    Record("EndLiveview");
}

void TestObject::ComputeLighting(LightingJob& job)
{
    // The pass number becomes part of the event, as in "name:Lighting1".
    Record(("Lighting" + std::to_string(job.GetPass())).c_str());
    if (cancelLighting)
        job.Cancel();
}

void TestObject::ReleaseLighting()
{
    Record("ReleaseLighting");
}

void TestObject::AddToMaterialList()
{
    Record("AddToMaterialList");
}

void TestObject::OnAddedToScene()
{
    Record("AddedToScene");
}

void TestObject::OnRemovedFromScene()
{
    Record("RemovedFromScene");
}

void TestObject::CollectDependents(std::vector<Object*>& out, int)
{
    out.insert(out.end(), dependents.begin(), dependents.end());
}

void TestObject::GetProps(PropList& list)
{
    list = props;
}

int TestObject::GetNumPoints()
{
    return static_cast<int>(pointSelected.size());
}

bool TestObject::IsPointSelected(int index)
{
    // at() throws for an index out of range, a negative one included, since the cast makes it
    // huge.
    return pointSelected.at(static_cast<size_t>(index));
}

void TestObject::SetPointSelected(int index, bool select)
{
    pointSelected.at(static_cast<size_t>(index)) = select;
}

bool TestObject::GetPointScreenRect(int index, ScreenRect& rect)
{
    // The cast turns a negative index into a huge one, so this single test refuses both ends and
    // leaves rect untouched. Points are counted from pointSelected, so pointRects may be shorter.
    if (static_cast<size_t>(index) >= pointRects.size())
        return false;
    rect = pointRects[static_cast<size_t>(index)];
    return true;
}

TestGroup::TestGroup(const ObjectHandle& ownHandle) : TestObject(ownHandle) {}

TestTerrain::TestTerrain(const ObjectHandle& ownHandle) : TestObject(ownHandle) {}

bool TestTerrain::IsTerrain() const
{
    return true;
}
