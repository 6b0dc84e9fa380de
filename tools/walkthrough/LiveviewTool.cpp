/*
 * Keeps the walker as an eye and a target point, moves them by held keys and the mouse, and hands
 * them to the host as the camera. Activate stores the editor's camera, view mode and selection,
 * and Deactivate gives them back. Update turns held keys into a movement and OnMouseMove changes
 * yaw and pitch; both go through MoveWalker, which finds the ground height, sets the camera and
 * notes the time. AfterUpdate compares the camera with the one MoveWalker noted and captures a
 * still frame once it has rested. Draw lays the help panel or the fading hint over it.
 */
#include "tools/walkthrough/LiveviewTool.h"

#include <algorithm>
#include <cmath>

#include "app/base/App.h"
#include "app/document/Scene.h"
#include "app/document/Settings.h"
#include "app/document/ToolHost.h"
#include "app/document/objects/DroppedFood.h"
#include "app/document/objects/Object.h"
#include "app/document/objects/TerrainAccess.h"
#include "core/base/ClassTable.h"
#include "core/base/FrameClock.h"
#include "core/base/ObjectTable.h"
#include "core/base/Program.h"
#include "core/geometry/GeometricQueries.h"
#include "core/geometry/RayQuery.h"
#include "core/io/Resource.h"
#include "core/math/MathUtil.h"
#include "core/math/Random.h"
#include "engine/device/Device.h"
#include "engine/draw/SpriteDrawing.h"
#include "engine/effects/SoundEffect.h"
#include "engine/resources/Resources.h"
#include "engine/resources/Texture.h"
#include "engine/sound/SoundSystem.h"
#include "platform/input/VirtualKeys.h"
#include "platform/power/PowerSaveGuard.h"

namespace {

float Now()
{
    return FrameClock::GetRunningTime();
}

// The time step of the frame, never negative nor beyond a second (a stalled frame does not throw the walker).
float Step()
{
    // std::clamp lets NaN through, because comparisons with NaN are false, so a step that is not
    // finite becomes 0 first. A frame of 3 seconds counts as 1, which limits a turn in it to about
    // 60 degrees.
    const float step = FrameClock::GetTimeStep();
    return std::isfinite(step) ? std::clamp(step, 0.0f, 1.0f) : 0.0f;
}

bool Finite(const Vec3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// v turned by pitch about the x axis, then by yaw about the vertical axis (+z turned by yaw looks along
// (sin yaw, 0, cos yaw); a negative pitch looks up).
Vec3 Turned(const Vec3& v, float pitchAngle, float yawAngle)
{
    const float cp = std::cos(pitchAngle);
    const float sp = std::sin(pitchAngle);
    const Vec3 pitched(v.x, v.y * cp - v.z * sp, v.y * sp + v.z * cp);
    const float cy = std::cos(yawAngle);
    const float sy = std::sin(yawAngle);
    return Vec3(pitched.x * cy + pitched.z * sy, pitched.y, -pitched.x * sy + pitched.z * cy);
}

bool IsRecordingMovie()
{
    const Scene* scene = Scene::Get();
    return scene && scene->IsRecordingMovie();
}

bool IsOfWalkableClass(Control* object)
{
    // An id of 0 is passed over, so IsKindOf is not asked about a class that has no id.
    for (const int id : {ClassIds::Deck, ClassIds::DeckStairs, ClassIds::Patio, ClassIds::PatioStairs, ClassIds::Pond})
        if (id != 0 && object->IsKindOf(id))
            return true;
    return false;
}

// The screenshot key.
constexpr int kScreenshotKey = VirtualKey::F1 + 4;

// The tolerance is absolute and applies to each axis. Floats above 16 lie more than 1e-6 apart, so
// for larger coordinates this is in effect a test for equality. NaN makes it false, and the camera
// then counts as moved.
bool Near(const Vec3& a, const Vec3& b)
{
    return std::fabs(a.x - b.x) <= 1e-6f && std::fabs(a.y - b.y) <= 1e-6f && std::fabs(a.z - b.z) <= 1e-6f;
}

} // namespace

LiveviewTool::LiveviewTool(const ObjectHandle& ownHandle) : Tool(ownHandle)
{
    // Paired with the Release in the destructor, so the guard is held for the life of the tool and
    // not just while it is active.
    App::Get().GetPowerSaveGuard().Acquire();
    point = ScreenPoint(kNoPoint, kNoPoint);
    // The wait for the first still frame counts from here, not from time zero.
    lastMoveTime = Now();
}

LiveviewTool::~LiveviewTool()
{
    App::Get().GetPowerSaveGuard().Release();
    AssignResource(helpTexture, static_cast<Texture*>(nullptr));
    AssignResource(hintTexture, static_cast<Texture*>(nullptr));
}

void LiveviewTool::Deactivate()
{
    Scene* scene = Scene::Get();
    // The flag makes a second call do nothing, so a selection made in the editor after the walk is
    // not overwritten by the stored one.
    if (!activated || !scene || Program::IsTerminating())
        return;
    activated = false;
    ToolHost& host = ToolHost::Get();
    // The camera was read in view mode 1, so it goes back to that view before the editor's own
    // mode is restored.
    host.SetViewpoint(1, savedCameraEye, savedCameraAt);
    if (savedViewMode != 1)
        host.SetViewMode(savedViewMode);
    std::vector<Object*> objects;
    for (const ObjectHandle& saved : savedSelection) {
        // Objects can be deleted during the walk. A handle that no longer resolves, or whose
        // object has left this scene, is dropped from the selection.
        Control* control = saved.Resolve();
        if (control && control->IsSceneObject() && scene->HasObject(static_cast<Object*>(control)))
            objects.push_back(static_cast<Object*>(control));
    }
    scene->Select(objects);
    savedSelection.clear();
}

float LiveviewTool::WalkHeight()
{
    const Settings* settings = Settings::Get();
    const float height = settings ? settings->lvViewWalkHeight : 60.0f;
    // The setting is held to its range on every read, so a stored 5 walks at 12. The finite test
    // has to come first, because NaN would pass through the clamp.
    return std::isfinite(height) ? std::clamp(height, kMinWalkHeight, kMaxWalkHeight) : 60.0f;
}

bool LiveviewTool::WalkerFree()
{
    const Settings* settings = Settings::Get();
    return !settings || (!settings->lvCameraEnabled && !settings->IsBackPictureEnabled());
}

// ---- Tool

void LiveviewTool::Activate()
{
    ToolHost& host = ToolHost::Get();
    Scene* scene = Scene::Get();
    Settings* settings = Settings::Get();
    activated = true;

    // The perspective view, and its camera as it was.
    savedViewMode = host.GetViewMode();
    // The mode is switched before the camera is read, so the stored eye and target belong to view
    // 1, where Deactivate puts them back.
    if (savedViewMode != 1)
        host.SetViewMode(1);
    Vec3 eye(0.0f, 0.0f, 0.0f), at(0.0f, 0.0f, 1.0f);
    host.GetCamera(eye, at);
    // The camera is stored as it was read, before the start position is clamped, so that the
    // editor gets back the exact view it had.
    savedCameraEye = eye;
    savedCameraAt = at;
    previousEye = eye;
    previousAt = at;

    // The walker starts over the central part of the land, heading where the camera looked.
    Vec3 position(Finite(eye) ? eye : Vec3(0.0f, 0.0f, 0.0f));
    // The height of the ground is not known yet; MoveWalker adds it on the first update.
    position.y = WalkHeight();
    if (TerrainAccess* terrain = TerrainAccess::Of(scene ? scene->GetTerrain() : nullptr)) {
        const Vec3 extent = terrain->GetExtent();
        if (std::isfinite(extent.x) && std::isfinite(extent.z) && extent.x > 0.0f && extent.z > 0.0f) {
            // On land 1000 units wide the start is held between 100 and 900, so a camera far
            // outside the terrain still begins the walk over it.
            position.x = std::clamp(position.x, 0.1f * extent.x, 0.9f * extent.x);
            position.z = std::clamp(position.z, 0.1f * extent.z, 0.9f * extent.z);
        }
    }
    savedEye = position;
    const Vec3 direction = Finite(at) && Finite(eye) ? at - eye : Vec3(0.0f, 0.0f, 1.0f);
    yaw = CameraYawOfDirection(direction);
    // A NaN pitch survives the clamp, which is why both angles are tested for being finite
    // afterwards.
    pitch = std::clamp(DirectionPitch(direction), -kPitchLimit, kPitchLimit);
    if (!std::isfinite(yaw))
        yaw = 0.0f;
    if (!std::isfinite(pitch))
        pitch = 0.0f;
    // The target lies 10 units ahead of the eye. Only its direction follows from the angles;
    // MoveWalker builds it with the same distance.
    savedAt = position + Turned(Vec3(0.0f, 0.0f, 10.0f), pitch, yaw);

    // The selection is put aside for the walk.
    savedSelection.clear();
    if (scene) {
        std::vector<Object*> selection;
        scene->GetSelection(selection, true);
        // Handles are kept instead of pointers, so an object deleted during the walk is noticed
        // when the selection is restored.
        for (Object* object : selection)
            savedSelection.push_back(object->handle);
        scene->SelectNone();
    }

    // The overlays.
    const bool backPicture = settings && settings->IsBackPictureEnabled();
    // Without a device the textures stay null, and Draw tests for that. The help picture is chosen
    // once here, so a later change of the back picture setting does not swap it.
    if (CurrentDevice) {
        AssignResource(hintTexture, Resources::GetTexture(kHintFile));
        AssignResource(helpTexture, Resources::GetTexture(backPicture ? kHelpBackPictureFile : kHelpFile));
    }
    point = ScreenPoint(kNoPoint, kNoPoint);

    // The ambient sound, looping for as long as the tool lives.
    if (scene && settings && settings->soundVolume > 0) {
        const std::string sound = settings->GetAmbientSound(true);
        if (!sound.empty() && ClassIds::SoundEffect != 0) {
            // The object is created by class id, so its type is checked before use. One that is
            // not a SoundEffect is deleted again, since nothing else would take it.
            Control* made = App::Get().CreateObject(ClassIds::SoundEffect);
            if (auto* effect = dynamic_cast<SoundEffect*>(made)) {
                effect->Play(sound, settings->soundVolume, 0.0f, true);
                scene->AttachEffect(effect, handle);
            } else if (made) {
                App::Get().DeleteObject(made);
            }
        }
    }
    SetCursor();
}

int LiveviewTool::GetCommandId() const
{
    return kCommandId;
}

bool LiveviewTool::KeyboardNavigate()
{
    // The walk reads the keys itself.
    return false;
}

// ---- The walk

void LiveviewTool::Update()
{
    ToolHost& host = ToolHost::Get();
    if (IsRecordingMovie()) {
        host.ClearCapture();
        return;
    }
    Settings* settings = Settings::Get();

    // The held keys, a later key overriding an earlier one.
    float strafe = 0.0f, rise = 0.0f, forward = 0.0f, turn = 0.0f;
    // When the walker is not free the directions stay 0, but the first update still goes on to
    // MoveWalker below.
    const bool keysRead = WalkerFree();
    if (keysRead) {
        const auto held = [&host](int key) { return host.IsKeyHeld(key); };
        // Opposite keys do not cancel out: Up with Down walks backward, adding W walks forward
        // again, and the right button wins over them.
        if (held(VirtualKey::Up))
            forward = 1.0f;
        if (held(VirtualKey::Down))
            forward = -1.0f;
        if (held('W'))
            forward = 1.0f;
        if (held('S'))
            forward = -1.0f;
        if (host.IsButtonDown(ToolHost::kRightButton))
            forward = 1.0f;
        if (held(VirtualKey::Add))
            rise = 1.0f;
        if (held(VirtualKey::Subtract))
            rise = -1.0f;
        // The key of '+' and '=', and the key of '-' and '_'.
        if (held(VirtualKey::OemPlus))
            rise = 1.0f;
        if (held(VirtualKey::OemMinus))
            rise = -1.0f;
        if (held(VirtualKey::Left))
            turn = -1.0f;
        if (held(VirtualKey::Right))
            turn = 1.0f;
        if (held('A'))
            turn = -1.0f;
        if (held('D'))
            turn = 1.0f;
        // Shift turns the sideways keys into steps: Left gives turn -1, which becomes strafe -1
        // and leaves the heading alone.
        if (turn != 0.0f && (held(VirtualKey::Shift) || host.IsShiftDown())) {
            strafe = turn;
            turn = 0.0f;
        }
    }
    // With nothing held the camera is left untouched, so lastMoveTime can age and AfterUpdate can
    // capture the still frame. The very first update is the exception: it passes with a zero
    // movement, so that the camera jumps to the walker's start and the hint's clock begins to run.
    if (!keysRead || (forward == 0.0f && rise == 0.0f && turn == 0.0f && strafe == 0.0f)) {
        if (firstActivityTime != 0.0f) {
            heightSpeed = kHeightSpeed;
            heightKeyTime = 0.0f;
            return;
        }
        forward = rise = turn = strafe = 0.0f;
    }
    const float now = Now();
    if (firstActivityTime == 0.0f)
        firstActivityTime = now;

    const float step = Step();
    if (rise != 0.0f && settings) {
        // A zero heightKeyTime means that no press is being timed. The speed stays 48 for the
        // first half second and then gains 360 a second: a frame of 0.1 seconds after the delay
        // brings it to 84.
        if (heightKeyTime == 0.0f) {
            heightKeyTime = now;
            heightSpeed = kHeightSpeed;
        } else if (now - heightKeyTime > kHeightAccelerationDelay) {
            heightSpeed += step * kHeightAcceleration;
        }
        // The eye height is a landscape setting: it stays for the next walk and is saved with the landscape.
        settings->lvViewWalkHeight =
            std::clamp(WalkHeight() + step * heightSpeed * rise, kMinWalkHeight, kMaxWalkHeight);
    }
    // The yaw may grow past a full turn here; the sine and cosine do not mind, and the next mouse
    // look wraps it.
    if (turn != 0.0f)
        yaw += kTurnSpeed * step * turn;
    // MoveWalker does not read the rise component. A change of height reaches the eye through
    // lvViewWalkHeight, stored above, which is why that must happen before this call.
    MoveWalker(Vec3(strafe, rise, forward));
}

void LiveviewTool::MoveWalker(const Vec3& move)
{
    ToolHost& host = ToolHost::Get();
    const Settings* settings = Settings::Get();
    const float step = Step();
    // Levelling needs a horizontal movement, so looking around on the spot or changing the eye
    // height keeps the pitch. The max and min stop it at 0: a pitch of 0.05 with a level step of
    // 0.1 ends at 0 and does not swing to the other side.
    if (settings && settings->IsLVViewAutoLevel() && (move.x != 0.0f || move.z != 0.0f)) {
        const float level = kTurnSpeed * step;
        pitch = pitch > 0.0f ? std::max(0.0f, pitch - level) : std::min(0.0f, pitch + level);
    }
    // A reference to the member, so each line below changes the walker itself.
    Vec3& position = savedEye;
    // The movement is turned by yaw alone, with pitch 0, so looking at the sky or the ground does
    // not slow the walk. Forward for 0.1 seconds covers 14.4 units.
    const Vec3 flat = Turned(Vec3(move.x, 0.0f, move.z), 0.0f, yaw);
    position = position + flat * (step * kWalkSpeed);
    position.y = WalkHeightAt(position);
    position.x = std::clamp(position.x, kBoxMin, kBoxMax);
    position.z = std::clamp(position.z, kBoxMin, kBoxMax);
    position.y = std::clamp(position.y, -kBoxHeight, kBoxHeight);
    // The clamps let NaN through, so a broken position is replaced by the last eye noted, before
    // it can reach the camera.
    if (!Finite(position))
        position = previousEye;
    savedAt = position + Turned(Vec3(0.0f, 0.0f, 10.0f), pitch, yaw);
    host.SetCamera(position, savedAt);
    // Noting the camera set here lets AfterUpdate tell the tool's own moves from those of others.
    // Without it each step would look like a foreign camera change.
    previousEye = position;
    previousAt = savedAt;
    lastMoveTime = Now();
    // A captured frame shows the old view, so it is dropped after each move, even a zero one made
    // by the mouse look.
    host.ClearCapture();
}

float LiveviewTool::WalkHeightAt(const Vec3& position) const
{
    const float height = WalkHeight();
    Scene* scene = Scene::Get();
    if (!scene || !Finite(position))
        return height;
    // A vertical ray from 1200 above the eye to 1200 below it, with objects filtered to the
    // walkable classes. A deck hit at 24 with an eye height of 60 puts the eye at 84; with no hit
    // the ground counts as 0.
    RayQuery query(
        position + Vec3(0.0f, kGroundProbe, 0.0f), position - Vec3(0.0f, kGroundProbe, 0.0f),
        RayQuery::kTerrain | RayQuery::kObjects,
        [](const RayQuery&, Control* object) { return IsOfWalkableClass(object); }, {}, nullptr,
        RayQuery::kPurposeGround);
    scene->Pick(query);
    if (query.HasHit() && std::isfinite(query.hitPoint.y))
        return query.hitPoint.y + height;
    return height;
}

// ---- The mouse look

bool LiveviewTool::OnMouseMove(const ScreenPoint& p)
{
    if (!WalkerFree())
        return true;
    // The first event only sets the reference point. Measuring from the sentinel would give a huge
    // jump of the view.
    if (point.x == kNoPoint && point.y == kNoPoint) {
        point = p;
        return true;
    }
    // Setting the cursor to the centre can raise a move event of its own. It arrives at the stored
    // point and is ignored here, so recentring does not turn the view back.
    if (p == point)
        return true;
    ToolHost& host = ToolHost::Get();
    if (firstActivityTime == 0.0f)
        firstActivityTime = Now();
    const int dx = p.x - point.x;
    const int dy = p.y - point.y;
    if (host.IsFrameCaptured()) {
        // The reference point stays put while small moves are ignored, so a slow drift adds up: at
        // 4 and 8 pixels from it the still frame is kept, at 12 it is dropped and the whole 12
        // count.
        if (std::abs(dx) < kJitterPixels && std::abs(dy) < kJitterPixels)
            return true;
        host.ClearCapture();
    }
    const Settings* settings = Settings::Get();
    float fx = kDefaultLookFactor, fy = kDefaultLookFactor;
    if (settings) {
        // A factor that is no number or absurd looks at the default rate.
        const auto usable = [](float f) { return std::isfinite(f) && std::fabs(f) <= 1.0f; };
        // Each axis is judged on its own, so one bad factor does not spoil the other. A factor of
        // 0 is accepted and locks that axis.
        if (usable(settings->lvViewFactors.x))
            fx = settings->lvViewFactors.x;
        if (usable(settings->lvViewFactors.y))
            fy = settings->lvViewFactors.y;
        if (settings->IsLVViewInverted())
            fy = -fy;
    }
    // At the default rate 20 pixels to the right turn the yaw by 0.1 radians. A move down the
    // screen raises the pitch, which looks down, unless inverted. The limit of about 85 degrees
    // keeps the view short of the vertical, where the heading would lose its meaning.
    yaw = WrapAnglePi(yaw + static_cast<float>(dx) * fx);
    pitch = std::clamp(WrapAnglePi(pitch + static_cast<float>(dy) * fy), -kPitchLimit, kPitchLimit);

    // The cursor is kept near the centre so that it never reaches the screen's edge.
    const ScreenRect rect = host.GetViewportRect();
    const ScreenPoint centre((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
    // With the centre at (400, 300), a cursor at x 420 is left alone and one at 421 is put back.
    // The reference point must follow the cursor in both cases, or the next event would count the
    // jump as a look.
    if (std::abs(p.x - centre.x) <= kRecentreDistance && std::abs(p.y - centre.y) <= kRecentreDistance) {
        point = p;
    } else {
        host.SetCursorPos(centre);
        point = centre;
    }
    // A zero movement applies the new angles to the target and the camera without walking.
    MoveWalker(Vec3(0.0f, 0.0f, 0.0f));
    return true;
}

// ---- The still frame

void LiveviewTool::AfterUpdate()
{
    ToolHost& host = ToolHost::Get();
    if (IsRecordingMovie()) {
        host.ClearCapture();
        return;
    }
    Vec3 eye, at;
    if (!host.GetCamera(eye, at))
        return;
    if (Near(eye, previousEye) && Near(at, previousAt)) {
        // The frame is captured once per rest; until it is cleared this branch does nothing more.
        // The flag is removed first, so the frame that stays on screen is not taken with it set.
        if (!host.IsFrameCaptured() && Now() - lastMoveTime > kCaptureDelay) {
            if (Settings* settings = Settings::Get())
                settings->drawingFlags &= ~Settings::kDrawBoxesOnly;
            host.CaptureFrame();
        }
        return;
    }
    // Something else moved the camera (a camera path).
    previousEye = eye;
    previousAt = at;
    lastMoveTime = Now();
    host.ClearCapture();
}

// ---- The overlays

float LiveviewTool::GetHintAlpha() const
{
    const Settings* settings = Settings::Get();
    if (!showHint || (settings && settings->liveviewNavigation))
        return -1.0f;
    // Before the first activity the age is 0 and the hint is opaque. Later, at 4.375 seconds,
    // 1.375 of the 2.75 seconds of fading have passed and the alpha is about 0.5.
    const float t = firstActivityTime != 0.0f ? Now() - firstActivityTime : 0.0f;
    if (t >= kHintEnd)
        return -1.0f;
    return t <= kHintFadeStart ? 1.0f : 1.0f - (t - kHintFadeStart) * kHintFadeRate;
}

void LiveviewTool::Draw(DrawContext&)
{
    Settings* settings = Settings::Get();
    if (IsRecordingMovie() || (settings && settings->lvCameraEnabled))
        return;
    if (settings && settings->liveviewNavigation) {
        // Opening the help panel retires the hint for the rest of this tool's life, since nothing
        // sets showHint again.
        showHint = false;
        if (helpTexture) {
            const int width = helpTexture->GetWidth();
            const int height = helpTexture->GetHeight();
            DrawScreenImage(helpTexture, ScreenRect(0, 0, width, height),
                            ScreenRect(kHelpMargin, kHelpMargin, kHelpMargin + width, kHelpMargin + height),
                            RenderModeSprite2D, 0xFFFFFFFFu);
        }
        return;
    }
    if (!showHint)
        return;
    const float alpha = GetHintAlpha();
    if (alpha < 0.0f) {
        showHint = false;
        return;
    }
    if (hintTexture) {
        const int width = hintTexture->GetWidth();
        const int height = hintTexture->GetHeight();
        const ScreenRect rect = ToolHost::Get().GetViewportRect();
        const int left = (rect.left + rect.right - width) / 2;
        // The alpha goes into the top byte over white: 0.6 becomes 153 and the colour 0x99FFFFFF.
        const uint32_t a = static_cast<uint32_t>(std::lround(std::clamp(alpha, 0.0f, 1.0f) * 255.0f));
        DrawScreenImage(hintTexture, ScreenRect(0, 0, width, height),
                        ScreenRect(left, kHintTop, left + width, kHintTop + height), RenderModeSprite2D,
                        (a << 24) | 0x00FFFFFFu);
    }
}

// ---- Buttons and keys

bool LiveviewTool::OnLButtonDown(const ScreenPoint&)
{
    ThrowFishFood();
    return true;
}

bool LiveviewTool::OnLButtonUp(const ScreenPoint&)
{
    return true;
}

bool LiveviewTool::OnMButtonDown(const ScreenPoint&)
{
    return true;
}

bool LiveviewTool::OnMButtonUp(const ScreenPoint&)
{
    return true;
}

bool LiveviewTool::OnRButtonDown(const ScreenPoint&)
{
    return true;
}

bool LiveviewTool::OnRButtonUp(const ScreenPoint&)
{
    return true;
}

bool LiveviewTool::OnMouseWheel(int)
{
    return true;
}

void LiveviewTool::ThrowFishFood()
{
    Scene* scene = Scene::Get();
    if (!scene || IsRecordingMovie() || !WalkerFree() || ClassIds::FishFood == 0)
        return;
    Vec3 eye, at;
    // The throw uses the camera as it stands, not the walker's stored eye, and gives up if there
    // is no finite view to aim along.
    if (!ToolHost::Get().GetCamera(eye, at) || !Finite(eye) || !Finite(at))
        return;
    const Vec3 direction = at - eye;
    const float heading = CameraYawOfDirection(direction);
    const float lookPitch = DirectionPitch(direction);
    // Each pellet is made, checked, given its start and velocity, and only then added to the
    // scene. A failure ends the loop, but pellets already added stay.
    for (int i = 0; i < kPelletsPerClick; ++i) {
        Control* made = ObjectTable::Get().CreateObject(ClassIds::FishFood);
        if (!made)
            return;
        DroppedFood* food = made->IsSceneObject() ? DroppedFood::Of(static_cast<Object*>(made)) : nullptr;
        if (!food) {
            // The class is not one that can be thrown.
            ObjectTable::Get().DeleteObject(made);
            return;
        }
        // Pitch and heading vary separately by up to 5 degrees either way. For a level look along
        // +z the velocity is about (0, 48, 120), starting 6 units below the eye.
        const float pelletPitch = lookPitch + RandomFloat(-kPelletSpread, kPelletSpread);
        const float pelletHeading = heading + RandomFloat(-kPelletSpread, kPelletSpread);
        food->Drop(eye - Vec3(0.0f, kPelletDrop, 0.0f),
                   Turned(Vec3(0.0f, kPelletRise, kPelletSpeed), pelletPitch, pelletHeading));
        scene->AddObject(static_cast<Object*>(made));
    }
}

bool LiveviewTool::OnKeyDown(int virtualKey)
{
    Scene* scene = Scene::Get();
    switch (virtualKey) {
    case VirtualKey::Escape:
        if (scene) {
            // A running movie is aborted before the walkthrough is stopped.
            if (scene->IsRecordingMovie())
                scene->AbortMovie();
            scene->StopLiveview();
        }
        return true;
    case VirtualKey::F1:
        // Only the setting is switched; Draw and GetHintAlpha read it to choose between panel and
        // hint.
        if (Settings* settings = Settings::Get())
            settings->liveviewNavigation = !settings->liveviewNavigation;
        return true;
    case kScreenshotKey:
        SaveScreenshot();
        return true;
    default:
        return true;
    }
}

bool LiveviewTool::OnKeyUp(int)
{
    return true;
}

void LiveviewTool::SaveScreenshot()
{
    ToolHost& host = ToolHost::Get();
    SoundSystem& sound = App::Get().GetSoundSystem();
    // The sound is muted while the file prompt holds up the walk, and comes back in the last line.
    // There is no early return in between, so the two stay paired.
    sound.SetMasterVolume(0);
    host.ClearCapture();
    const bool fullscreen = host.IsFullscreen();
    // The prompt needs the window out of full-screen mode; the mode noted above decides whether it
    // is switched back.
    if (fullscreen)
        host.SetFullscreen(false);
    std::string fileName;
    // A cancelled prompt clears the name, which skips the writing but still restores screen,
    // cursor and sound.
    if (!host.PromptScreenshotFile(fileName))
        fileName.clear();
    if (fullscreen) {
        host.SetFullscreen(true);
        // The view is drawn again after the switch back, so that the screenshot has a fresh frame
        // to save.
        host.RenderFrame();
    }
    if (!fileName.empty()) {
        if (!host.WriteScreenshot(fileName)) {
            // The message box would open under the full-screen window: it is shown over the editor.
            if (fullscreen)
                host.SetFullscreen(false);
            App::MessageBox(kWriteErrorMessage, fileName.c_str(), App::kMbIconStop);
            if (fullscreen)
                host.SetFullscreen(true);
        }
    }
    host.RenderFrame();
    // Returning the cursor to the reference point keeps the mouse travel made in the dialog from
    // turning the view.
    if (point.x != kNoPoint || point.y != kNoPoint)
        host.SetCursorPos(point);
    const Settings* settings = Settings::Get();
    sound.SetMasterVolume(settings ? settings->soundVolume : 100);
}
