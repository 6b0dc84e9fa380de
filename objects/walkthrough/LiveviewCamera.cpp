/*
 * Keeps a camera path whose control points carry direction, angle, elevation, hold time and speed,
 * and plays it back during a walkthrough. Edits go into the shape and its channels, and
 * RebuildChanged then brings curve, model and bounds up to date. For playback, BuildSegments turns
 * the points into sampled eye and target curves, one segment per span, and Advance moves along
 * them by the frame clock. An empty segment list means that nothing can be played.
 * CountMovieFrames runs the same Advance on a borrowed clock, so its count follows the real
 * playback.
 */
#include "objects/walkthrough/LiveviewCamera.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/document/SceneShell.h"
#include "app/document/Settings.h"
#include "app/document/objects/ObjectStringIds.h"
#include "app/document/objects/SceneHost.h"
#include "app/document/properties/Prop.h"
#include "app/document/properties/PropList.h"
#include "core/base/ClassTable.h"
#include "core/base/FrameClock.h"
#include "core/base/Program.h"
#include "core/geometry/GeometricQueries.h"
#include "core/geometry/RayQuery.h"
#include "core/geometry/SplineCurves.h"
#include "core/io/PropertyStream.h"
#include "core/text/StringResource.h"
#include "engine/device/Device.h"
#include "engine/model/Model.h"
#include "engine/model/ModelNode.h"
#include "engine/render/DrawContext.h"
#include "engine/resources/Resources.h"

// The rows are indexed by channel number, so their order has to match the channel constants. Each
// gives the minimum, the maximum and the initial value; MakeCameraRows repeats the limits for the
// panel, and the two have to agree.
const LiveviewCamera::ChannelRange LiveviewCamera::kChannelRanges[kChannelCount] = {
    {-360.0f, 360.0f, 0.0f},            // Direction, degrees
    {-45.0f, 89.0f, 0.0f},              // Angle, degrees
    {1.0f, 2400.0f, kDefaultElevation}, // Elevation
    {0.0f, 99.0f, 0.0f},                // Hold time, seconds
    {1.0f, kCutSpeed, kDefaultSpeed},   // Camera speed, feet per second
};

namespace {

constexpr float kDegreesToRadians = 0.017453292f;

std::string Text(int id)
{
    return StringResourceFirstLine(id);
}

// Unit kinds of the panel's numbers.
constexpr int32_t kUnitPlain = 0;
constexpr int32_t kUnitLength = 1;
constexpr int32_t kUnitAngle = 2;
constexpr int32_t kUnitTime = 3;
constexpr int32_t kUnitSpeed = 4;

// The values of the panel rows: a new path's (the class's defaults) or a path's own.
struct PanelValues
{
    std::string name;
    float elevation = 0.0f;
    float direction = 0.0f;
    float angle = 0.0f;
    float hold = 0.0f;
    float speed = LiveviewCamera::kDefaultSpeed;
    float sharpness = 0.0f;
};

// Builds the rows for the class defaults as well as for a single path, which keeps both panels in
// the same order. The defaults leave out the Closed row.
void MakeCameraRows(PropList& list, const PanelValues& values, bool withClosed, bool closed)
{
    using C = LiveviewCamera;
    list.Add(Prop(C::kPropHeading, Text(C::kHeadingStringId), Prop::kTypeSection, "", ""));
    list.Add(Prop(C::kPropName, values.name, Prop::kTypeString, Text(C::kNameLabelId), ""));
    if (withClosed)
        list.Add(Prop::IntWithParams(C::kPropClosed, closed ? 1 : 0, Text(ObjectStringIds::kClosed), Prop::kTypeCheck));
    list.Add(Prop(C::kPropEditPoints, Text(ObjectStringIds::kEditPoints), Prop::kTypeToggle, "", ""));
    list.Add(Prop::FloatNumber(C::kPropElevation, kUnitLength, values.elevation, 0, 1.0f, 2400.0f,
                               Text(ObjectStringIds::kElevation), 1.0f, 360.0f));
    list.Add(
        Prop::FloatNumber(C::kPropDirection, kUnitAngle, values.direction, 0, -360.0f, 360.0f, Text(C::kDirectionId)));
    list.Add(
        Prop::FloatNumber(C::kPropAngle, kUnitAngle, values.angle, 0, -45.0f, 89.0f, Text(ObjectStringIds::kAngle)));
    list.Add(Prop::FloatNumber(C::kPropHoldTime, kUnitTime, values.hold, 1, 0.0f, 99.0f, Text(C::kHoldTimeId)));
    list.Add(Prop::FloatNumber(C::kPropSpeed, kUnitSpeed, values.speed, 0, 1.0f, C::kCutSpeed, Text(C::kSpeedId)));
    list.Add(Prop::FloatNumber(C::kPropSharpness, kUnitPlain, values.sharpness, 0, 0.0f, 100.0f,
                               Text(ObjectStringIds::kSharpness)));
}

bool Playable(const Vec3& p)
{
    // Comparisons with NaN are false, so a point with a broken coordinate is rejected along with
    // the distant ones.
    return std::fabs(p.x) <= LiveviewCamera::kPlayableLimit && std::fabs(p.y) <= LiveviewCamera::kPlayableLimit &&
           std::fabs(p.z) <= LiveviewCamera::kPlayableLimit;
}

float Clamped(float value, const LiveviewCamera::ChannelRange& range)
{
    // std::clamp would let NaN through, so values that are not finite fall back to the initial
    // value. An angle of 120 becomes 89, while an infinite one becomes 0.
    if (!std::isfinite(value))
        return range.initial;
    return std::clamp(value, range.min, range.max);
}

// The samples [first, first + count) of the list.
Vec3List Slice(const Vec3List& all, int first, int count)
{
    Vec3List out;
    out.Reserve(count);
    // Stops at the end of the list, so the result can be shorter than count.
    for (int i = 0; i < count && first + i < all.Size(); ++i)
        out.PushBack(all[first + i]);
    return out;
}

} // namespace

LiveviewCamera::LiveviewCamera(const ObjectHandle& ownHandle) : OutlineOwner(ownHandle, nullptr, Closing::kAsEdited)
{
    SetFlag(kFlagReceivesLightmaps | kFlagCastsShadows, false);
    // Sets up the channels while there are still no points, so that GetPointValue and the panel
    // find all of them on a new object.
    ApplyChannelRanges();
}

LiveviewCamera::~LiveviewCamera()
{
    // Assigning null gives up the model that TakeModel took.
    AssignResource(model, static_cast<Model*>(nullptr));
}

void LiveviewCamera::InitClass()
{
    InitClassDefaults<Object>(ClassIds::LiveviewCamera, DefaultProps(), kPropTitle, kNameStringId, [](PropList& list) {
        PanelValues values;
        values.name = Text(kFirstNameId);
        MakeCameraRows(list, values, false, false);
    });
}

void LiveviewCamera::Init(const std::string& newName, const Vec3List& points, const std::vector<float>& directions,
                          const std::vector<float>& angles, const std::vector<float>& sharpness, bool closed)
{
    name = newName;
    // The model has to be there before RebuildChanged, which places it at the first point.
    TakeModel();
    shape.SetPoints(Matrix(), points, sharpness, closed, nullptr);
    shape.SetChannelCount(kChannelCount);
    const size_t n = static_cast<size_t>(shape.GetNumPoints());
    for (int c = 0; c < kChannelCount; ++c) {
        // Points without a given value keep the initial one: with four points and two directions,
        // the last two face 0 degrees. Elevation, hold time and speed start from their initial
        // values at each point.
        std::vector<float> values(n, kChannelRanges[c].initial);
        const std::vector<float>* given = c == kChannelDirection ? &directions : c == kChannelAngle ? &angles : nullptr;
        for (size_t i = 0; given && i < n && i < given->size(); ++i)
            values[i] = Clamped((*given)[i], kChannelRanges[c]);
        shape.SetChannelInfo(c, kChannelRanges[c].min, kChannelRanges[c].max, &values, false);
    }
    RebuildChanged();
}

// Gives the shape the class's channels and limits while keeping its values. They are copied out
// first because the channels are then set up anew; a channel the shape lacks is filled with its
// initial value, and so is a point without a stored value.
void LiveviewCamera::ApplyChannelRanges()
{
    const int n = shape.GetNumPoints();
    std::vector<std::vector<float>> kept(kChannelCount);
    for (int c = 0; c < kChannelCount; ++c) {
        kept[static_cast<size_t>(c)].assign(static_cast<size_t>(n), kChannelRanges[c].initial);
        if (c < shape.GetChannelCount()) {
            const std::vector<float>& stored = shape.GetChannel(c).values;
            for (int i = 0; i < n && i < static_cast<int>(stored.size()); ++i)
                kept[static_cast<size_t>(c)][static_cast<size_t>(i)] =
                    Clamped(stored[static_cast<size_t>(i)], kChannelRanges[c]);
        }
    }
    shape.SetChannelCount(kChannelCount);
    for (int c = 0; c < kChannelCount; ++c)
        shape.SetChannelInfo(c, kChannelRanges[c].min, kChannelRanges[c].max, &kept[static_cast<size_t>(c)], false);
}

void LiveviewCamera::TakeModel()
{
    // Load and Draw may call this again, and a model already held is kept.
    if (!model)
        AssignResource(model, Resources::GetModelInstance(kModelFile, ""));
}

float LiveviewCamera::GetPointValue(int index, int channel) const
{
    // A wrong channel gives 0, while a wrong point index gives the channel's initial value, so
    // callers need not check the index first.
    if (channel < 0 || channel >= kChannelCount)
        return 0.0f;
    const std::vector<float>& values = shape.GetChannel(channel).values;
    if (index < 0 || index >= static_cast<int>(values.size()))
        return kChannelRanges[channel].initial;
    return values[static_cast<size_t>(index)];
}

// ---- Changes

void LiveviewCamera::RebuildChanged()
{
    // The order matters: the curve comes first, then the model moves to the first point, and after
    // that the bounds are reported, because GetBounds takes them from the model. The scene is told
    // last, when all of it agrees.
    shape.Rebuild(0, 0.0f, kChannelElevation);
    PlaceModelAt(0);
    NoteBoundsChanged();
    SceneHost::Get().ObjectChanged(*this);
}

void LiveviewCamera::OnShapeChanged()
{
    OutlineOwner::OnShapeChanged();
    // The panel shows the view at the selected point: it follows every change of the points.
    if (IsSelected())
        SceneHost::Get().SelectionChanged();
}

void LiveviewCamera::Update()
{
    if (!active || segments.empty() || !SceneHost::Get().IsWalkthroughRunning())
        return;
    const Settings* settings = Settings::Get();
    if (!settings || !settings->lvCameraEnabled)
        return;
    // The first frame shows the start of the path without advancing, so the movie or walkthrough
    // opens exactly on the first point. CountMovieFrames adds one frame for this.
    if (!startShown) {
        startShown = true;
        SceneShell::Get().SetViewEyeAndTarget(eye, target);
        return;
    }
    Advance(true);
}

// ---- Drawing and picking

void LiveviewCamera::PlaceModelAt(int index)
{
    if (!model || index < 0 || index >= shape.GetNumPoints())
        return;
    Matrix m;
    // The tilt is applied before the turn, so the camera pitches about its own sideways axis
    // whatever its direction. BuildSegments uses the same order, and the model therefore points
    // the way the playback looks.
    m.RotateX(GetPointValue(index, kChannelAngle) * kDegreesToRadians);
    m.RotateY(GetPointValue(index, kChannelDirection) * kDegreesToRadians);
    const Vec3 p = shape.GetPoint(index);
    // A point that is not finite leaves the model at its last good transform.
    if (!(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z)))
        return;
    m.Translate(p);
    model->GetRootNode()->SetTransform(m);
}

void LiveviewCamera::DrawModelAt(DrawContext& context, int index)
{
    if (!model || index < 0 || index >= shape.GetNumPoints())
        return;
    // There is one model for all points, so drawing at a point really moves it; Draw puts it back
    // at the first point afterwards.
    PlaceModelAt(index);
    model->Draw(context);
}

void LiveviewCamera::Draw(DrawContext& context)
{
    // The camera is an editing aid and stays out of walkthroughs and rendered images.
    if (SceneHost::Get().IsWalkthroughRunning() || (CurrentDevice && CurrentDevice->IsRenderingToImage()))
        return;
    if (!model)
        TakeModel();
    // A path that has a parent draws its model here but not its line.
    const bool topLevel = GetParent().IsNull();
    if (!IsSelected()) {
        DrawModelAt(context, 0);
        if (HasFlag(kFlagHighlighted) && topLevel)
            shape.Draw(context, false, false, kHighlightColor);
        return;
    }
    const bool editingPoints = SceneHost::Get().IsSubObjectMode();
    if (editingPoints) {
        // With no point or several points selected the index is -1, and no camera is drawn while
        // points are being edited.
        const int selected = GetSelectedPointIndex();
        if (selected >= 0)
            DrawModelAt(context, selected);
    } else {
        DrawModelAt(context, 0);
    }
    // The model stays where the picking and the bounds expect it.
    PlaceModelAt(0);
    if (topLevel)
        shape.Draw(context, editingPoints, false, kSelectedColor);
}

void LiveviewCamera::HitTest(RayQuery& query)
{
    if (!model || query.purpose != RayQuery::kPurposeSelection || !query.Accepts(this))
        return;
    // Picking relies on the model standing at the first point, so it is put there again before the
    // test.
    PlaceModelAt(0);
    const float before = query.hitDistance;
    model->HitTest(query, false);
    if (query.hitDistance < before)
        query.SetCurrentObject(this);
}

bool LiveviewCamera::GetScreenRect(ScreenRect& rect)
{
    // While points are being edited, the rectangle covers the shape instead of the camera model.
    if (IsSelected() && SceneHost::Get().IsSubObjectMode())
        return shape.GetScreenRect(rect);
    if (!model)
        return false;
    PlaceModelAt(0);
    return model->GetScreenRect(rect, nullptr);
}

const Box& LiveviewCamera::GetBounds()
{
    if (!model) {
        bounds.Reset();
        return bounds;
    }
    return model->GetBounds();
}

// ---- The walkthrough

void LiveviewCamera::PrepareLiveview()
{
    const Settings* settings = Settings::Get();
    // Segments are not built for an inactive path or with the setting off; Update then finds none
    // and does nothing.
    if (!active || !settings || !settings->lvCameraEnabled)
        return;
    BuildSegments();
}

void LiveviewCamera::EndLiveview()
{
    segments.clear();
    state = PlaybackState();
}

void LiveviewCamera::BuildSegments()
{
    // Clearing first means that each early return below leaves the path unplayable instead of
    // keeping segments from an earlier build.
    segments.clear();
    state = PlaybackState();
    startShown = false;
    // The control points that can be played, with their values.
    Vec3List points;
    std::vector<float> tensions, directions, angles, holds, speeds;
    const int n = shape.GetNumPoints();
    if (n > kMaxPlayedPoints) {
        Program::Log("Camera path %s: %d points are more than a path plays", name.c_str(), n);
        return;
    }
    for (int i = 0; i < n; ++i) {
        const Vec3 p = shape.GetPoint(i);
        // Skipped points close up the lists below, so from here on an index counts playable points
        // and may differ from the index in the shape.
        if (!Playable(p))
            continue;
        points.PushBack(p);
        tensions.push_back(std::clamp(shape.GetPointSharpness(i), 0.0f, 1.0f));
        directions.push_back(GetPointValue(i, kChannelDirection));
        angles.push_back(GetPointValue(i, kChannelAngle));
        holds.push_back(GetPointValue(i, kChannelHoldTime));
        speeds.push_back(GetPointValue(i, kChannelSpeed));
    }
    const bool closed = shape.IsClosed();
    const int count = points.Size();
    // An open path needs two points for one span; a closed one needs three to enclose anything.
    if (count < (closed ? 3 : 2))
        return;
    Vec3List targets;
    targets.Reserve(count);
    for (int i = 0; i < count; ++i) {
        Matrix turn;
        turn.RotateX(angles[static_cast<size_t>(i)] * kDegreesToRadians);
        turn.RotateY(directions[static_cast<size_t>(i)] * kDegreesToRadians);
        // The target lies at a fixed distance in front of the eye. Splining these targets with the
        // same tensions as the eye points gives two curves that match span by span.
        Vec3 ahead(0.0f, 0.0f, kTargetDistance);
        turn.TransformPoints(&ahead, 1);
        targets.PushBack(points[i] + ahead);
    }
    Vec3List eyeCurve, targetCurve;
    SplinePolyline(points, tensions.data(), eyeCurve, closed, nullptr, 0, kSamplesPerSegment);
    SplinePolyline(targets, tensions.data(), targetCurve, closed, nullptr, 0, kSamplesPerSegment);
    // Four points make three spans when open and four when closed, the last leading back to the
    // first point.
    const int spans = closed ? count : count - 1;
    // The slices below rely on a full set of samples for each span.
    if (eyeCurve.Size() < spans * kSamplesPerSegment || targetCurve.Size() < spans * kSamplesPerSegment)
        return;
    segments.resize(static_cast<size_t>(spans));
    for (int s = 0; s < spans; ++s) {
        Segment& segment = segments[static_cast<size_t>(s)];
        segment.eye = Slice(eyeCurve, s * kSamplesPerSegment, kSamplesPerSegment);
        segment.target = Slice(targetCurve, s * kSamplesPerSegment, kSamplesPerSegment);
        // The minimum of 1 keeps Advance from dividing by zero when two neighbouring points
        // coincide.
        segment.eyeLength = std::max(PolylineLength(segment.eye, false), 1.0f);
        segment.targetLength = std::max(PolylineLength(segment.target, false), 1.0f);
        // The values belong to the point at which the span starts. On an open path of four points
        // the spans use those of the first three.
        segment.hold = holds[static_cast<size_t>(s)];
        segment.speed = speeds[static_cast<size_t>(s)];
        // One bad length discards the whole path, so playback never has to deal with a gap in the
        // middle.
        if (!std::isfinite(segment.eyeLength) || !std::isfinite(segment.targetLength)) {
            segments.clear();
            return;
        }
    }
    // Update shows this pair in the first frame, before Advance has run.
    eye = segments[0].eye[0];
    target = segments[0].target[0];
}

bool LiveviewCamera::CanPlay()
{
    // A path that is already built is left untouched, so asking during a walkthrough does not
    // disturb the playback. Otherwise the path is built as a trial and cleared again.
    if (!segments.empty())
        return true;
    BuildSegments();
    const bool plays = !segments.empty();
    EndLiveview();
    return plays;
}

// Puts the camera at the start of a span and resets what is measured within it. The speed is left
// alone on purpose: resetting it would make the camera stop at each point.
void LiveviewCamera::EnterSegment(int next, float now)
{
    state.current = next;
    const Segment& segment = segments[static_cast<size_t>(next)];
    eye = segment.eye[0];
    target = segment.target[0];
    state.segmentStart = now;
    state.distance = 0.0f;
    state.eyeSegment = 0;
    state.eyeSegmentStart = 0.0f;
    state.targetSegment = 0;
    state.targetSegmentStart = 0.0f;
}

void LiveviewCamera::Advance(bool setView)
{
    const int count = static_cast<int>(segments.size());
    if (count == 0)
        return;
    if (state.current < 0 || state.current >= count)
        state.current = 0;
    const float now = FrameClock::GetRunningTime();
    const float dt = FrameClock::GetTimeStep();
    const int c = state.current;
    // The index wraps, so playback repeats. On an open path the camera jumps from the end of the
    // last span to the first point.
    const int n = (c + 1) % count;
    // The values of a segment are those of the control point it starts at; a closed path's last segment starts at
    // the last point.
    const float holdHere = segments[static_cast<size_t>(c)].hold;
    const float speedHere = segments[static_cast<size_t>(c)].speed;
    const float holdNext = segments[static_cast<size_t>(n)].hold;
    // Zero stands for a span whose clock has not started yet; the hold then counts from the first
    // frame that gets here.
    if (state.segmentStart == 0.0f)
        state.segmentStart = now;
    const float elapsed = now - state.segmentStart;
    const Segment& segment = segments[static_cast<size_t>(c)];
    bool jumped = false;
    // While holding, the speed is kept at zero, so the camera gathers speed again from rest when
    // the hold is over.
    if (holdHere > 0.0f && elapsed < holdHere) {
        // Held at the point.
        eye = segment.eye[0];
        target = segment.target[0];
        state.speed = 0.0f;
        state.distance = 0.0f;
        state.eyeSegment = 0;
        state.eyeSegmentStart = 0.0f;
        state.targetSegment = 0;
        state.targetSegmentStart = 0.0f;
    } else if (speedHere < 0.000001f || (speedHere == kCutSpeed && holdHere > 0.0f)) {
        // A cut to the next point.
        EnterSegment(n, now);
        jumped = true;
    } else {
        float wanted = speedHere * kUnitsPerFoot;
        const float progress = state.distance / segment.eyeLength;
        // Slows down over the last tenth of a span that leads to a hold: at 95 percent the speed
        // is halved. The floor of a tenth keeps the camera moving, as it would otherwise creep
        // towards the point without arriving.
        if (holdNext > 0.000001f && progress > 0.9f)
            wanted *= std::max(10.0f * (1.0f - std::min(progress, 1.0f)), 0.1f);
        const float change = kAcceleration * dt;
        // The speed changes by a limited amount per frame and stops exactly at the wanted value,
        // so it does not swing around it.
        if (state.speed < wanted)
            state.speed = std::min(state.speed + change, wanted);
        else if (state.speed > wanted)
            state.speed = std::max(state.speed - change, wanted);
        state.distance += state.speed * dt;
        if (state.distance < segment.eyeLength) {
            const float f = state.distance / segment.eyeLength;
            // Eye and target cover the same share of curves of different length. With 50 done on
            // an eye curve of 200, the share is 0.25, and a target curve of 300 is followed to 75.
            MoveAlongPolyline(segment.eye, f * segment.eyeLength, eye, state.eyeSegment, state.eyeSegmentStart, false);
            MoveAlongPolyline(segment.target, f * segment.targetLength, target, state.targetSegment,
                              state.targetSegmentStart, false);
        } else {
            // The span is done; the speed is kept, so the camera flows on through a point without a hold.
            EnterSegment(n, now);
            jumped = true;
        }
    }
    if (setView)
        SceneShell::Get().SetViewEyeAndTarget(eye, target);
    // A step that took the camera back to the first segment ended a pass.
    if (jumped && state.current == 0)
        state.passEnded = true;
}

int32_t LiveviewCamera::CountMovieFrames(float frameStep)
{
    if (segments.empty())
        return 1;
    // Advance reads the global clock and changes the playback state, so all of it is saved here
    // and put back after the count. Anything Advance newly changes has to be added to both places.
    const float savedTime = FrameClock::GetRunningTime();
    const float savedStep = FrameClock::GetTimeStep();
    const PlaybackState savedState = state;
    const Vec3 savedEye = eye;
    const Vec3 savedTarget = target;
    // The clock starts at 1 because a start time of 0 would be taken for a span that has not
    // begun.
    FrameClock::SetRunningTime(1.0f);
    FrameClock::SetTimeStep(frameStep);
    state.segmentStart = 0.0f;
    state.passEnded = false;
    int32_t steps = 0;
    while (!state.passEnded) {
        // Ends the loop for very long passes and also for a time step of zero, with which the
        // camera would never arrive. With the opening frame added, the result is at most
        // kMaxMovieFrames.
        if (steps >= kMaxMovieFrames - 1) {
            Program::Log("Camera path %s: a pass takes more than %d frames; the movie stops there", name.c_str(),
                         static_cast<int>(kMaxMovieFrames));
            break;
        }
        Advance(false);
        FrameClock::SetRunningTime(FrameClock::GetRunningTime() + frameStep);
        ++steps;
    }
    FrameClock::SetRunningTime(savedTime);
    FrameClock::SetTimeStep(savedStep);
    state = savedState;
    eye = savedEye;
    target = savedTarget;
    return steps + 1;
}

// ---- Points for the panel

int LiveviewCamera::GetSelectedPointIndex() const
{
    // The panel can show the view of one point, so no selection and a multiple selection both give
    // -1.
    if (!IsSelected() || !SceneHost::Get().IsSubObjectMode() || shape.CountSelectedPoints() != 1)
        return -1;
    for (int i = 0; i < shape.GetNumPoints(); ++i)
        if (shape.IsPointSelected(i))
            return i;
    return -1;
}

bool LiveviewCamera::GetPointView(int index, Vec3& position, float& yaw, float& pitch) const
{
    // On a wrong index the outputs are left unchanged. The angles come back in radians, although
    // the channels store degrees.
    if (index < 0 || index >= shape.GetNumPoints())
        return false;
    position = shape.GetPoint(index);
    yaw = GetPointValue(index, kChannelDirection) * kDegreesToRadians;
    pitch = GetPointValue(index, kChannelAngle) * kDegreesToRadians;
    return true;
}

// ---- Properties

void LiveviewCamera::GetProps(PropList& list)
{
    AddTitleRow(list, kPropTitle, PanelMode::kObject, kNameStringId);
    PanelValues values;
    values.name = name;
    values.elevation = shape.GetChannelValue(kChannelElevation);
    values.direction = shape.GetChannelValue(kChannelDirection);
    values.angle = shape.GetChannelValue(kChannelAngle);
    values.hold = shape.GetChannelValue(kChannelHoldTime);
    values.speed = shape.GetChannelValue(kChannelSpeed);
    values.sharpness = shape.GetSharpness();
    MakeCameraRows(list, values, true, shape.IsClosed());
    // The view row belongs to an actual path and is not among the class defaults.
    list.Add(Prop(kPropView, "", Prop::kTypeCamera, "", ""));
}

// Writes one panel row into the shape. Cases that change the curve or the camera's pose leave the
// switch with accepted set, which leads to one rebuild at the end; a refused text changes nothing.
void LiveviewCamera::SetPropertyText(int id, const std::string& text, const PropBlob* blob)
{
    bool accepted = false;
    switch (id) {
    case kPropName:
        name = text;
        return;
    case kPropClosed:
        shape.SetClosed(PropertyStream::ParseInt(text.c_str()) > 0);
        RebuildChanged();
        return;
    case kPropElevation:
        accepted = shape.SetChannelText(kChannelElevation, text, blob);
        break;
    case kPropDirection: {
        // A text that comes with a blob is passed on as it is; the wrapping below is for a single
        // typed number.
        if (blob) {
            accepted = shape.SetChannelText(kChannelDirection, text, blob);
            break;
        }
        // A heading typed in degrees is brought into 0 to 360.
        const float degrees = PropertyStream::ParseFloat(text.c_str());
        if (!std::isfinite(degrees))
            return;
        // The remainder keeps the sign of the input, hence the correction: 450 becomes 90, and -90
        // becomes 270.
        float turned = std::fmod(degrees, 360.0f);
        if (turned < 0.0f)
            turned += 360.0f;
        accepted = shape.SetChannelText(kChannelDirection, Prop::FormatFloat(turned), nullptr);
        break;
    }
    case kPropAngle:
        accepted = shape.SetChannelText(kChannelAngle, text, blob);
        break;
    case kPropHoldTime:
        // Hold time and speed affect neither the curve nor the model, so no rebuild follows.
        // Segments already built keep their old values until the next BuildSegments.
        shape.SetChannelText(kChannelHoldTime, text, blob);
        return;
    case kPropSpeed:
        shape.SetChannelText(kChannelSpeed, text, blob);
        return;
    case kPropSharpness:
        accepted = shape.SetSharpnessText(text, blob);
        break;
    default:
        return;
    }
    if (accepted)
        RebuildChanged();
}

void LiveviewCamera::GetPropertyText(int id, std::string& text, PropBlob* blob)
{
    switch (id) {
    case kPropName:
        text = name;
        break;
    case kPropClosed:
        text = std::to_string(shape.IsClosed() ? 1 : 0);
        break;
    case kPropElevation:
        shape.GetChannelText(kChannelElevation, text, blob);
        break;
    case kPropDirection:
        shape.GetChannelText(kChannelDirection, text, blob);
        break;
    case kPropAngle:
        shape.GetChannelText(kChannelAngle, text, blob);
        break;
    case kPropHoldTime:
        shape.GetChannelText(kChannelHoldTime, text, blob);
        break;
    case kPropSpeed:
        shape.GetChannelText(kChannelSpeed, text, blob);
        break;
    case kPropSharpness:
        shape.GetSharpnessText(text, blob);
        break;
    default:
        break;
    }
}

// ---- File

void LiveviewCamera::Save(PropertyStream& stream)
{
    // Load reads the parts in the order they are written here, so a change to one needs the same
    // change in the other.
    Object::Save(stream);
    stream.WriteText("Name", name);
    shape.Save(stream, false);
}

void LiveviewCamera::Load(PropertyStream& stream)
{
    Object::Load(stream);
    stream.ReadText("Name", name, "");
    shape.Load(stream, false);
    // Both the model and the corrected channel values have to be in place before the rebuild,
    // which uses the elevation and poses the camera.
    TakeModel();
    // The stored ranges are not kept; the stored values are held to the class's ranges.
    ApplyChannelRanges();
    RebuildChanged();
}
