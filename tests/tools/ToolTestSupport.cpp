/*
 * Implements a simulated top-down view, a test object and the fixture that joins them to a real
 * scene. The fixture installs the host and shell, creates the scene and sends mouse events to the
 * current tool. The tool then asks the host for rays, picks and snapping, and the scene's objects
 * answer with simple box and point geometry. Host and objects log the calls they receive, so a
 * test can check both the requests and the resulting positions. Camera motions are logged without
 * moving the camera.
 */
#include "tests/tools/ToolTestSupport.h"

#include <algorithm>
#include <cmath>
#include <ostream>

#include "core/geometry/GeometricQueries.h"
#include "core/base/ClassTable.h"
#include "core/geometry/RayQuery.h"

// Prints the fields that operator== compares, so a failed comparison shows what differed. Eye,
// target and flag are in neither.
std::ostream& operator<<(std::ostream& out, const ViewCall& call)
{
    return out << call.name << " (" << call.current.x << ", " << call.current.y << ") from (" << call.start.x << ", "
               << call.start.y << ")";
}

// ---- RecordingToolHost

void RecordingToolHost::Pan(const ScreenPoint& current, ScreenPoint& start, const Vec3& savedEye, const Vec3& savedAt)
{
    // The start point arrives by reference but is only copied, so the tool's own drag start stays
    // as it was.
    calls.push_back(ViewCall{"Pan", current, start, savedEye, savedAt, false});
}

void RecordingToolHost::Orbit(const ScreenPoint& current, ScreenPoint& start, const Vec3& savedEye)
{
    calls.push_back(ViewCall{"Orbit", current, start, savedEye, Vec3(), false});
}

void RecordingToolHost::Zoom(const ScreenPoint& current, ScreenPoint& start, const Vec3& savedEye)
{
    calls.push_back(ViewCall{"Zoom", current, start, savedEye, Vec3(), false});
}

void RecordingToolHost::KeyboardMove(bool up)
{
    calls.push_back(ViewCall{"KeyboardMove", ScreenPoint(), ScreenPoint(), Vec3(), Vec3(), up});
}

bool RecordingToolHost::EdgeScroll(const ScreenPoint& point, bool force)
{
    calls.push_back(ViewCall{"EdgeScroll", point, ScreenPoint(), Vec3(), Vec3(), force});
    // The offset adds up over calls. With a step of (5, 0), two scrolls make PickPoint at x 100
    // answer 110, and ProjectToScreen takes the same 10 off again.
    if (edgeScrollMoves)
        scrolled = ScreenPoint(scrolled.x + scrollStep.x, scrolled.y + scrollStep.y);
    return edgeScrollMoves;
}

bool RecordingToolHost::PickPoint(const ScreenPoint& point, Vec3& out, uint32_t mode)
{
    // Logged before the ground test, so a pick that fails still leaves its mode in the list.
    pickModes.push_back(mode);
    if (point.x >= offGroundFromX || point.y < skyAboveRow)
        return false;
    out = Vec3(static_cast<float>(point.x + scrolled.x), groundHeight, static_cast<float>(point.y + scrolled.y));
    // The walkable objects the mode takes (patios and their stairs) stand on the ground.
    if (Scene* scene = Scene::Get(); scene && (mode & RayQuery::kWalkable)) {
        // The terrain bit is removed because the ground height is already in out; this vertical
        // ray looks for objects alone.
        RayQuery query(Vec3(out.x, 10000.0f, out.z), Vec3(out.x, -10000.0f, out.z), mode & ~RayQuery::kTerrain);
        scene->Pick(query);
        // Only a hit above the ground replaces the point, so an object lying at or below it has no
        // effect.
        if (query.HasHit() && query.hitPoint.y > out.y)
            out = query.hitPoint;
    }
    return true;
}

bool RecordingToolHost::GetCamera(Vec3& outEye, Vec3& outTarget)
{
    outEye = eye;
    outTarget = target;
    return true;
}

bool RecordingToolHost::ScreenToRay(const ScreenPoint& point, Vec3& nearPoint, Vec3& farPoint)
{
    const float x = static_cast<float>(point.x);
    const float z = static_cast<float>(point.y);
    // The sky ray runs level at y = 10000, parallel to the ground, so a horizontal plane at y = 0
    // gives ScreenToPlane no hit.
    if (point.y < skyAboveRow) {
        nearPoint = Vec3(x, 10000.0f, z);
        farPoint = Vec3(x, 10000.0f, z - 20000.0f);
        return true;
    }
    nearPoint = Vec3(x, 10000.0f, z);
    farPoint = Vec3(x, -10000.0f, z);
    return true;
}

bool RecordingToolHost::ProjectToScreen(const Vec3& world, ScreenPoint& out)
{
    // The inverse of PickPoint for x and z: height is dropped, and coordinates round to the
    // nearest pixel before the scroll offset is taken off.
    out = ScreenPoint(static_cast<int32_t>(std::lround(world.x)) - scrolled.x,
                      static_cast<int32_t>(std::lround(world.z)) - scrolled.y);
    return true;
}

void RecordingToolHost::SnapToGrid(Vec3& out, const Vec3& point)
{
    // Copied first so that the early return, the height and an axis too far from a grid line all
    // keep the original value.
    out = point;
    const Settings* settings = Settings::Get();
    if (!settings || !settings->gridSnap || settings->gridSize <= 0.0f)
        return;
    const float grid = settings->gridSize;
    const float x = std::round(point.x / grid) * grid;
    const float z = std::round(point.z / grid) * grid;
    // Each axis snaps by itself, and strictly below 20. With a grid of 100, 118 goes to 100, while
    // 130 is 30 away and stays.
    if (std::fabs(x - point.x) < 20.0f)
        out.x = x;
    if (std::fabs(z - point.z) < 20.0f)
        out.z = z;
}

bool RecordingToolHost::ScreenToPlane(const ScreenPoint& cursor, const Vec3& pickPoint, Vec3& anchor, Plane& plane,
                                      bool first, Vec3& displacement)
{
    // Zeroed before anything can fail, so a caller that gets false still reads no movement.
    displacement = Vec3(0.0f, 0.0f, 0.0f);
    Vec3 nearPoint, farPoint, hit;
    ScreenToRay(cursor, nearPoint, farPoint);
    // The first call of a drag fixes a level plane at the picked height; later calls must pass the
    // same plane and anchor back in.
    if (first)
        plane = Plane::FromPointNormal(pickPoint, Vec3(0.0f, 1.0f, 0.0f));
    if (!IntersectLinePlane(nearPoint, farPoint, plane, hit))
        return false;
    if (first)
        anchor = hit;
    // If the first call hits (100, 30, 100), a later cursor at (130, 90) gives (30, 0, -10). The
    // first call itself gives zero.
    displacement = hit - anchor;
    return true;
}

void RecordingToolHost::SetCapture()
{
    captureHeld = true;
    ++captures;
}

void RecordingToolHost::ReleaseCapture()
{
    // The flag does not nest: one release clears it after any number of captures. The two counters
    // show whether the calls balanced.
    captureHeld = false;
    ++releases;
}

bool RecordingToolHost::GetCursorPos(ScreenPoint& point)
{
    point = cursor;
    return true;
}

ScreenPoint RecordingToolHost::WrapCursor(ScreenPoint& point)
{
    // A point exactly at the width already wraps. With 800, x 805 becomes 5 and the answer is
    // (-800, 0), the shift that was applied.
    if (!wraps || point.x < width)
        return ScreenPoint(0, 0);
    point.x -= width;
    return ScreenPoint(-width, 0);
}

// ---- ToolTestObject

ToolTestObject::ToolTestObject(const ObjectHandle& ownHandle) : Object(ownHandle) {}

void ToolTestObject::Draw(DrawContext&) {}

void ToolTestObject::PlaceAt(const Vec3& at, float half)
{
    position = at;
    extent = Vec3(half, half, half);
    BoundsChanged();
}

const Box& ToolTestObject::GetBounds()
{
    // Rebuilt from position and extent on every call, so it follows direct changes to either. The
    // returned reference is to a member that the next call overwrites.
    box = Box(position - extent, position + extent);
    return box;
}

void ToolTestObject::HitTest(RayQuery& query)
{
    if (!query.Accepts(this))
        return;
    Vec3 point;
    // The normal recorded is straight up, whichever face of the box the ray entered.
    if (IntersectRayBox(GetBounds(), query.start, query.dir, query.length, &point))
        query.RecordHit(this, point, Vec3(0, 1, 0), (point - query.start).Length(), 0, 0);
}

bool ToolTestObject::GetScreenRect(ScreenRect& rect)
{
    const Box& bounds = GetBounds();
    // Floor and ceil widen the rectangle to whole pixels that cover the box: 90.5 to 110.5 becomes
    // 90 to 111.
    rect = ScreenRect(static_cast<int32_t>(std::floor(bounds.min.x)), static_cast<int32_t>(std::floor(bounds.min.z)),
                      static_cast<int32_t>(std::ceil(bounds.max.x)), static_cast<int32_t>(std::ceil(bounds.max.z)));
    return true;
}

void ToolTestObject::Move(const Matrix& start, const Vec3& base, const Vec3& displacement)
{
    calls.push_back("Move");
    transform = start;
    // Computed from the drag's base and not from the current position, so repeated calls replace
    // each other: displacements of 5 and then 8 end 8 away, not 13.
    position = base + displacement;
    BoundsChanged();
}

void ToolTestObject::Rotate(const Matrix& start, const Vec3& centre, const Vec3& base, float baseAngle, float delta)
{
    calls.push_back("Rotate");
    lastCentre = centre;
    transform = start;
    const float c = std::cos(delta);
    const float s = std::sin(delta);
    // The arm is the base's offset from the pivot. A quarter turn takes (10, 0, 0) to (0, 0, -10),
    // and the height is kept.
    const Vec3 arm = base - centre;
    // The same turn as Matrix::RotateY.
    position = centre + Vec3(arm.x * c + arm.z * s, arm.y, -arm.x * s + arm.z * c);
    angle = baseAngle + delta;
    BoundsChanged();
}

void ToolTestObject::Scale(const Matrix& start, const Vec3& centre, const Vec3& base, const Vec3& factors,
                           const Vec3& extraFactors)
{
    calls.push_back("Scale");
    lastCentre = centre;
    transform = start;
    // Here factors is the size at the start and extraFactors the growth added to it, so 2 and 1
    // give 3.
    size = factors + extraFactors;
    const Vec3 arm = base - centre;
    // The offset from the pivot grows by new size over old: with 2 becoming 3, an arm of 10
    // becomes 15. No component of factors may be zero, since each is a divisor.
    position = centre + Vec3(arm.x * size.x / factors.x, arm.y * size.y / factors.y, arm.z * size.z / factors.z);
    BoundsChanged();
}

void ToolTestObject::BeginEdit(int kind)
{
    // The kind goes into the log text, as in "BeginEdit 2". The depth returns to 0 once every
    // begin has its end.
    calls.push_back("BeginEdit " + std::to_string(kind));
    ++editDepth;
}

void ToolTestObject::EndEdit()
{
    calls.push_back("EndEdit");
    --editDepth;
}

namespace {

// The distance of the world point from the vertical line through the ray's start (the test view's rays are
// vertical), on the ground plane.
float FlatDistance(const RayQuery& query, const Vec3& point)
{
    const float dx = point.x - query.start.x;
    const float dz = point.z - query.start.z;
    return std::sqrt(dx * dx + dz * dz);
}

} // namespace

void ToolTestObject::HitTestPoints(RayQuery& query)
{
    for (size_t i = 0; i < points.size(); ++i) {
        // Nearness is measured on the ground plane, so a point's height does not matter for reach.
        // It sets the recorded distance instead, which makes higher points nearer.
        if (FlatDistance(query, points[i]) <= 3.0f)
            query.RecordHit(this, points[i], Vec3(0, 1, 0), query.start.y - points[i].y, static_cast<int>(i), 0);
    }
}

void ToolTestObject::HitTestSegments(RayQuery& query)
{
    const int n = static_cast<int>(points.size());
    // The signed count makes i + 1 < n false at once for no points or a single one, which form no
    // segment.
    for (int i = 0; i + 1 < n; ++i) {
        Vec3 onSegment;
        // The cursor is lifted to the height of the segment's first end, so for a level segment
        // the closest point depends on x and z alone.
        Vec3 flat(query.start.x, points[static_cast<size_t>(i)].y, query.start.z);
        ClosestPointOnSegment(onSegment, flat, points[static_cast<size_t>(i)], points[static_cast<size_t>(i) + 1]);
        if (FlatDistance(query, onSegment) <= 3.0f) {
            const float distance = query.start.y - onSegment.y;
            // Both ends, the second a hair nearer, as outlines report an edge.
            query.RecordHit(this, onSegment, Vec3(0, 1, 0), distance, i, 0);
            query.RecordHit(this, onSegment, Vec3(0, 1, 0), distance - 0.001f, i + 1, 0);
            // Stops at the first segment in reach: near point 1 of three, the hits are for 0 and
            // 1, not for 1 and 2.
            return;
        }
    }
}

void ToolTestObject::HitTestOutline(RayQuery& query)
{
    const int n = static_cast<int>(points.size());
    for (int i = 0; i + 1 < n; ++i) {
        Vec3 onSegment;
        Vec3 flat(query.start.x, points[static_cast<size_t>(i)].y, query.start.z);
        ClosestPointOnSegment(onSegment, flat, points[static_cast<size_t>(i)], points[static_cast<size_t>(i) + 1]);
        if (FlatDistance(query, onSegment) <= 3.0f) {
            // Unlike HitTestSegments, this records one hit, carrying the index of the segment's
            // second end.
            query.RecordHit(this, onSegment, Vec3(0, 1, 0), query.start.y - onSegment.y, i + 1, 0);
            return;
        }
    }
}

Vec3 ToolTestObject::GetPoint(int index)
{
    return index >= 0 && index < GetNumPoints() ? points[static_cast<size_t>(index)] : Vec3(0.0f, 0.0f, 0.0f);
}

bool ToolTestObject::SetPoint(int index, const Vec3& point, bool notify)
{
    // Setting a point to the value it already has counts as no change: it answers false and sends
    // no notification.
    if (index < 0 || index >= GetNumPoints() || points[static_cast<size_t>(index)] == point)
        return false;
    points[static_cast<size_t>(index)] = point;
    if (notify)
        OnShapeChanged();
    return true;
}

int ToolTestObject::InsertPointAt(RayQuery& query, int)
{
    const int n = static_cast<int>(points.size());
    for (int i = 0; i + 1 < n; ++i) {
        Vec3 onSegment;
        Vec3 flat(query.start.x, points[static_cast<size_t>(i)].y, query.start.z);
        ClosestPointOnSegment(onSegment, flat, points[static_cast<size_t>(i)], points[static_cast<size_t>(i) + 1]);
        if (FlatDistance(query, onSegment) <= 3.0f) {
            points.insert(points.begin() + i + 1, onSegment);
            // The selection flags run parallel to the points, so both grow at the same index. The
            // new point starts unselected, and the flags of later points move along with them.
            selectedPoints.insert(selectedPoints.begin() + i + 1, false);
            OnShapeChanged();
            return i + 1;
        }
    }
    return -1;
}

bool ToolTestObject::DeletePoint(int index, bool notify)
{
    // Refuses to go below the minimum of two points, so a single segment cannot lose an end.
    if (index < 0 || index >= GetNumPoints() || GetNumPoints() <= GetMinPoints())
        return false;
    points.erase(points.begin() + index);
    selectedPoints.erase(selectedPoints.begin() + index);
    if (notify)
        OnShapeChanged();
    return true;
}

bool ToolTestObject::IsPointSelected(int index)
{
    return index >= 0 && index < GetNumPoints() && selectedPoints[static_cast<size_t>(index)];
}

void ToolTestObject::SetPointSelected(int index, bool select)
{
    if (index >= 0 && index < GetNumPoints())
        selectedPoints[static_cast<size_t>(index)] = select;
}

void ToolTestObject::ClearPointSelection()
{
    std::fill(selectedPoints.begin(), selectedPoints.end(), false);
}

bool ToolTestObject::GetPointScreenRect(int index, ScreenRect& rect)
{
    if (index < 0 || index >= GetNumPoints())
        return false;
    ScreenPoint at(static_cast<int32_t>(std::lround(points[static_cast<size_t>(index)].x)),
                   static_cast<int32_t>(std::lround(points[static_cast<size_t>(index)].z)));
    // Two pixels each way around the rounded point: x 100.4 gives 98 to 102.
    rect = ScreenRect(at.x - 2, at.y - 2, at.x + 2, at.y + 2);
    return true;
}

// ---- ToolFixture

void ToolFixture::SetUp()
{
    app.ResetForTests();
    settings = std::make_unique<Settings>(store);
    settings->gridSnap = false;
    settings->angleSnap = false;
    settings->SetHighlighting(true);
    // Host and shell go in before the scene is created and the first tool is set, so both are
    // there for whatever those steps ask of them.
    hostInstall.Install(&host);
    shellInstall.Install(&shell);
    scene = Scene::Create();
    ASSERT_NE(scene, nullptr);
    // As a new document starts.
    ASSERT_NE(scene->SetTool(ClassIds::MoveTool), nullptr);
}

void ToolFixture::TearDown()
{
    // Takes things down in the reverse of SetUp: the application is reset while the shell, host
    // and settings still exist, then these go one by one.
    app.ResetForTests();
    shellInstall.Restore();
    hostInstall.Restore();
    settings.reset();
}

ToolTestObject* ToolFixture::Add(const std::string& name, const Vec3& at, float half)
{
    auto* object = static_cast<ToolTestObject*>(app.CreateObject(ToolTestObject::classId));
    object->name = name;
    // Named and placed before it joins the scene, so the scene receives it with its final box.
    object->PlaceAt(at, half);
    scene->AddObject(object, true);
    return object;
}

std::vector<Object*> ToolFixture::Selection()
{
    std::vector<Object*> selection;
    scene->GetSelection(selection, true);
    return selection;
}

void ToolFixture::Click(const ScreenPoint& at)
{
    Tool* tool = scene->GetTool();
    // The button state changes before each event, so a tool that asks IsButtonDown while handling
    // it sees the matching answer.
    host.buttons = RecordingToolHost::kLeftButton;
    tool->OnLButtonDown(at);
    host.buttons = 0;
    tool->OnLButtonUp(at);
}

void ToolFixture::Drag(const ScreenPoint& from, const ScreenPoint& to, int steps)
{
    Tool* tool = scene->GetTool();
    host.buttons = RecordingToolHost::kLeftButton;
    tool->OnLButtonDown(from);
    // Multiplying before dividing makes the last move land exactly on the target: 80 to 181 in
    // four steps goes through 105, 130 and 155 to 181. With no steps, a press and a distant
    // release remain.
    for (int i = 1; i <= steps; ++i)
        tool->OnMouseMove(ScreenPoint(from.x + (to.x - from.x) * i / steps, from.y + (to.y - from.y) * i / steps));
    host.buttons = 0;
    tool->OnLButtonUp(to);
}
