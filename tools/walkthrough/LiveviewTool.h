#pragma once

#include <cstdint>
#include <vector>

#include "app/document/tools/Tool.h"
#include "core/base/ObjectHandle.h"
#include "core/math/Vec3.h"

class Texture;

// The only tool of the real-time walkthrough: the perspective camera becomes a walker. The arrows or W, A, S, D
// walk and turn (with SHIFT the turning keys step sideways, the right button walks forward), + and - raise and
// lower the eye, the mouse looks around, and the walker keeps its eye height above the ground and the walkable
// surfaces (decks and their stairs, patios and their stairs, ponds). A left click throws fish food, F1 shows or
// hides the help panel, F5 saves a screenshot and ESC ends the walkthrough. While the walker stands still the
// device shows a captured frame instead of drawing the scene again. When the tool goes it puts the editor's camera,
// view mode and selection back as they were when the walkthrough started.
//
// While a camera path drives the walkthrough or the background picture is shown, the keys and the mouse do not
// move the walker; while a movie is being recorded the tool does nothing but drop the still frame.
//
// It reaches the view, the cursor, the held keys, the still frame, the full-screen switch and the screenshot
// through ToolHost.
class LiveviewTool : public Tool
{
public:
    static constexpr int kCommandId = 1352;
    static constexpr float kWalkSpeed = 144.0f;
    // Turning and automatic levelling, radians a second.
    static constexpr float kTurnSpeed = 1.0471976f;
    static constexpr float kPitchLimit = 1.4835298f;
    // The eye height's speed, and how much faster it gets each second once the key has been held half a second.
    static constexpr float kHeightSpeed = 48.0f;
    static constexpr float kHeightAcceleration = 360.0f;
    static constexpr float kHeightAccelerationDelay = 0.5f;
    // The eye height above the ground: at least twice the view's near clipping distance.
    static constexpr float kMinWalkHeight = 12.0f;
    static constexpr float kMaxWalkHeight = 4800.0f;
    // The ground is looked for this far above and below the walker.
    static constexpr float kGroundProbe = 1200.0f;
    // The walker stays in this box.
    static constexpr float kBoxMin = -5952.0f;
    static constexpr float kBoxMax = 11904.0f;
    static constexpr float kBoxHeight = 5952.0f;
    // The mouse's look without a usable "LVViewFactors": radians a pixel.
    static constexpr float kDefaultLookFactor = 0.005f;
    // The cursor goes back to the centre once it is farther from it than this.
    static constexpr int kRecentreDistance = 20;
    // Mouse moves smaller than this keep the still frame.
    static constexpr int kJitterPixels = 10;
    // The still frame is captured once the camera has not moved for this long.
    static constexpr float kCaptureDelay = 0.25f;
    // The hint is shown whole this long after the first move, then fades until kHintEnd.
    static constexpr float kHintFadeStart = 3.0f;
    static constexpr float kHintEnd = 5.75f;
    static constexpr float kHintFadeRate = 0.36363637f;
    // Pellets thrown by one click, their speed (up, forward) and their random spread (radians).
    static constexpr int kPelletsPerClick = 5;
    static constexpr float kPelletRise = 48.0f;
    static constexpr float kPelletSpeed = 120.0f;
    static constexpr float kPelletSpread = 0.08726646f;
    static constexpr float kPelletDrop = 6.0f;
    // A failed screenshot: "Error writing %s. Is disk full?".
    static constexpr int kWriteErrorMessage = 1101;
    // No mouse point seen yet.
    static constexpr int32_t kNoPoint = 2147483647;
    // The help panel's top-left corner; the hint's distance from the top.
    static constexpr int kHelpMargin = 10;
    static constexpr int kHintTop = 20;

    static constexpr const char* kHelpFile = "data\\ui\\lv_help.tga";
    static constexpr const char* kHelpBackPictureFile = "data\\ui\\lv_help_backpicture.tga";
    static constexpr const char* kHintFile = "data\\ui\\lv_f1help.tga";

    explicit LiveviewTool(const ObjectHandle& handle);
    ~LiveviewTool() override;

    BRELLOW_CLASS(LiveviewTool, Tool);

    // ---- Control ----

    void Draw(DrawContext& context) override;
    // One step of the walk by the held keys.
    void Update() override;
    // Throws fish food.
    bool OnLButtonDown(const ScreenPoint& point) override;
    // The other buttons and the wheel are taken and do nothing (the right button is read as held in the update).
    bool OnLButtonUp(const ScreenPoint& point) override;
    bool OnMButtonDown(const ScreenPoint& point) override;
    bool OnMButtonUp(const ScreenPoint& point) override;
    bool OnRButtonDown(const ScreenPoint& point) override;
    bool OnRButtonUp(const ScreenPoint& point) override;
    bool OnMouseWheel(int lines) override;
    // The mouse look.
    bool OnMouseMove(const ScreenPoint& point) override;
    // ESC, F1 and F5; every key is taken.
    bool OnKeyDown(int virtualKey) override;
    bool OnKeyUp(int virtualKey) override;

    // ---- Tool ----

    // The still frame.
    void AfterUpdate() override;
    // Takes the editor's state and starts the walker where the perspective camera stands.
    void Activate() override;
    // The walkthrough ends: the editor's camera, view mode and selection come back (not when the program closes).
    void Deactivate() override;
    int GetCommandId() const override;
    bool KeyboardNavigate() override;

    // ---- State (read by the tests) ----

    const Vec3& GetPosition() const { return savedEye; }
    const Vec3& GetTarget() const { return savedAt; }
    float GetYaw() const { return yaw; }
    float GetPitch() const { return pitch; }
    float GetHeightSpeed() const { return heightSpeed; }
    bool IsHintPending() const { return showHint; }
    // The hint's alpha as it is drawn now; below 0 when the hint is not drawn.
    float GetHintAlpha() const;
    // The height of the walker's eye over a point: the ground or a walkable surface under it plus the eye height.
    float WalkHeightAt(const Vec3& position) const;

private:
    // The walker moves by the vector (strafe, rise, forward) of this frame and the camera follows.
    void MoveWalker(const Vec3& move);
    // The keys and the mouse move the walker (no camera path drives the walkthrough, no background picture).
    static bool WalkerFree();
    void ThrowFishFood();
    void SaveScreenshot();
    // The eye height of the settings, held to its range (60 when it is not a number).
    static float WalkHeight();

    std::vector<ObjectHandle> savedSelection;
    Texture* helpTexture = nullptr;
    Texture* hintTexture = nullptr;
    bool showHint = true;
    float firstActivityTime = 0.0f;
    float yaw = 0.0f;
    float pitch = 0.0f;
    int32_t savedViewMode = 1;
    Vec3 savedCameraEye;
    Vec3 savedCameraAt;
    float heightSpeed = kHeightSpeed;
    float heightKeyTime = 0.0f;
    float lastMoveTime = 0.0f;
    Vec3 previousEye;
    Vec3 previousAt;
    bool activated = false;
};
