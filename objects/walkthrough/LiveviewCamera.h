#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/document/objects/OutlineOwner.h"
#include "app/document/objects/WalkthroughCamera.h"
#include "core/math/Box.h"
#include "core/math/Vec3.h"
#include "core/math/Vec3List.h"

class Model;
class PropList;

// A camera path the user draws in the landscape: a row of control points, each with a view heading (Direction), a
// tilt (Angle), a height (Elevation), a time to wait there (Hold time) and a speed. In the editor it shows a small
// film camera and its path. When the walkthrough runs with camera playback on and this path is the chosen one, the
// eye glides along a smooth curve through the points while it looks along a second curve through points ahead of
// them, stops where a hold is set, speeds up and slows down, and starts over at the end; a movie follows one pass.
class LiveviewCamera : public OutlineOwner, public WalkthroughCamera
{
public:
    enum PropId : int32_t
    {
        kPropTitle = 2,
        kPropHeading = 3,
        kPropName = 4,
        kPropClosed = 5,
        kPropEditPoints = 6,
        kPropElevation = 7,
        kPropDirection = 8,
        kPropAngle = 9,
        kPropHoldTime = 10,
        kPropSpeed = 11,
        kPropSharpness = 12,
        kPropView = 13,
    };
    // The path's data channels, one value a control point.
    enum Channel : int
    {
        kChannelDirection = 0,
        kChannelAngle = 1,
        kChannelElevation = 2,
        kChannelHoldTime = 3,
        kChannelSpeed = 4,
        kChannelCount = 5,
    };
    // A channel's range and the value a new point (or a record without the channel) gets.
    struct ChannelRange
    {
        float min;
        float max;
        float initial;
    };
    static const ChannelRange kChannelRanges[kChannelCount];

    static constexpr const char* kModelFile = "data\\ui\\camera.ism";
    static constexpr float kDefaultElevation = 72.0f;
    static constexpr float kDefaultSpeed = 4.4f;
    // Curve samples per span of the path, both ends included.
    static constexpr int kSamplesPerSegment = 64;
    // How far ahead of each control point its view looks.
    static constexpr float kTargetDistance = 10.0f;
    // Camera speeds are in feet per second; the world is in inches.
    static constexpr float kUnitsPerFoot = 12.0f;
    // The speed changes by at most this much a second (units per second squared).
    static constexpr float kAcceleration = 48.0f;
    // Camera speed 40 at a point with a hold: the camera waits there and then cuts to the next point.
    static constexpr float kCutSpeed = 40.0f;
    // A movie is at most one hour long at 25 frames a second: a path that never ends a pass stops counting there.
    static constexpr int32_t kMaxMovieFrames = 90000;
    // A control point farther out than this on any axis (or not a number) cannot be played.
    static constexpr float kPlayableLimit = 1000000.0f;
    // A path of more control points than this does not play (only a damaged record holds so many).
    static constexpr int kMaxPlayedPoints = 4096;
    static constexpr uint32_t kHighlightColor = 0xFFA0A0A0u;
    static constexpr uint32_t kSelectedColor = 0xFFFFFFFFu;
    // String ids.
    static constexpr int kNameStringId = 6089;    // "Liveview Camera"
    static constexpr int kHeadingStringId = 6090; // "Camera Path"
    static constexpr int kNameLabelId = 6091;     // "Name"
    static constexpr int kDirectionId = 6092;     // "Direction"
    static constexpr int kHoldTimeId = 6093;      // "Hold time"
    static constexpr int kSpeedId = 6094;         // "Camera speed"
    static constexpr int kFirstNameId = 6095;     // "Camera 1"

    // The playback curves of one span of the path: the eye's and the view target's samples and their lengths (at
    // least 1), and the hold time and camera speed of the control point it starts at.
    struct Segment
    {
        Vec3List eye;
        Vec3List target;
        float eyeLength = 1.0f;
        float targetLength = 1.0f;
        float hold = 0.0f;
        float speed = kDefaultSpeed;
    };

    // Everything a playback step changes; CountMovieFrames puts it back exactly as it was.
    struct PlaybackState
    {
        int32_t current = 0;
        float segmentStart = 0.0f;
        float speed = 0.0f;
        float distance = 0.0f;
        int32_t eyeSegment = 0;
        float eyeSegmentStart = 0.0f;
        int32_t targetSegment = 0;
        float targetSegmentStart = 0.0f;
        bool passEnded = false;
    };

    explicit LiveviewCamera(const ObjectHandle& handle);
    ~LiveviewCamera() override;
    LiveviewCamera(const LiveviewCamera&) = delete;
    LiveviewCamera& operator=(const LiveviewCamera&) = delete;

    BRELLOW_CLASS(LiveviewCamera, OutlineOwner);

    static void InitClass();
    static PropList& DefaultProps() { return DefaultPropsOf(ClassIds::LiveviewCamera); }

    // The add tool's new path: the name, the points (world, identity transform, fresh ids) with their sharpness and
    // closed flag, the five channels with Direction and Angle as given (degrees) and Elevation 72, Hold time 0 and
    // Camera speed 4.4 at every point; then the path is rebuilt.
    void Init(const std::string& name, const Vec3List& points, const std::vector<float>& directions,
              const std::vector<float>& angles, const std::vector<float>& sharpness, bool closed);

    // ---- Control / Object ----

    void Draw(DrawContext& context) override;
    // While the walkthrough runs with camera playback on and this path active: the first frame after the
    // preparation shows the path's start, every later frame takes one playback step with the view set (a movie
    // thus holds the start and a frame per step: the frame count).
    void Update() override;
    void Load(PropertyStream& stream) override;
    void Save(PropertyStream& stream) override;
    // Picking only (selection queries), by the camera model; the path is picked through the outline tests.
    void HitTest(RayQuery& query) override;
    // Only the user picks the camera: no ground probe meets it.
    bool IsPickedOnlyBySelection() const override { return true; }
    bool GetScreenRect(ScreenRect& rect) override;
    const Box& GetBounds() override;
    void PrepareLiveview() override;
    void EndLiveview() override;
    void OnShapeChanged() override;
    void SetPropertyText(int id, const std::string& text, const PropBlob* blob) override;
    void GetPropertyText(int id, std::string& text, PropBlob* blob) override;
    void GetProps(PropList& list) override;

    // ---- WalkthroughCamera ----

    bool IsActive() const override { return active; }
    void SetActive(bool on) override { active = on; }
    bool IsPassEnded() const override { return state.passEnded; }
    // The frames of one pass at the frame step (steps + 1): the running clock, the time step and the playback state
    // are put back exactly as they were. A path without segments gives 1; a pass that would outlast an hour of movie
    // stops counting at kMaxMovieFrames (logged).
    int32_t CountMovieFrames(float frameStep) override;

    // ---- The path ----

    // Builds the playback curves from the path as it stands (the preparation of the walkthrough runs it for the
    // active path while camera playback is on) and resets the playback. A path with fewer playable points than it
    // needs (2 open, 3 closed), or with more than kMaxPlayedPoints, gets no segment and does not play.
    void BuildSegments();
    // Whether the path as it stands would play: it gives segments (the editor keeps none, so they are made and
    // dropped again). A movie is never started along a path that does not.
    bool CanPlay();
    // One playback step at the running clock and time step; sets the view when asked. Nothing without segments.
    void Advance(bool setView);

    const std::string& GetName() const { return name; }
    void SetName(const std::string& value) { name = value; }
    const std::vector<Segment>& GetSegments() const { return segments; }
    const PlaybackState& GetPlaybackState() const { return state; }
    // Where the last step put the eye and the view target.
    const Vec3& GetEye() const { return eye; }
    const Vec3& GetTarget() const { return target; }
    // The channel value of a control point (the class's initial value for one it does not have).
    float GetPointValue(int index, int channel) const;

    // The one selected control point while the camera is selected and the scene edits points; -1 otherwise.
    int GetSelectedPointIndex() const;
    // The world position of control point i and its view in radians: yaw its Direction, pitch its Angle; false for
    // no such point.
    bool GetPointView(int index, Vec3& position, float& yaw, float& pitch) const;

private:
    // Every rebuild: each control point at its Elevation above the level 0.
    void RebuildChanged() override;
    // The five channels with the class's ranges; values kept and held to those ranges, missing ones initial.
    void ApplyChannelRanges();
    void TakeModel();
    // The camera model at control point i: turned by its Angle, then its Direction, at the point.
    void PlaceModelAt(int index);
    void DrawModelAt(DrawContext& context, int index);
    // Jumps to segment next: eye and target at its first samples, its start now, distance and cursors 0.
    void EnterSegment(int next, float now);

    std::string name;
    Model* model = nullptr;
    std::vector<Segment> segments;
    PlaybackState state;
    Vec3 eye;
    Vec3 target;
    bool active = false;
    // The first frame after the preparation has shown the start.
    bool startShown = false;
    Box bounds;
};
