#pragma once

#include <cstdint>
#include <memory>

#include "app/document/TimeOfDaySubscriber.h"
#include "app/document/objects/Object.h"
#include "core/math/Box.h"

class Corona;
class Model;
class Texture;

// The sky of every landscape: the sky model around the eye, drawn before everything else with the textures
// of the current time of day, and during the walkthrough the sun as a corona or the moon as a sprite. The
// scene makes one for every new document and keeps it; the time-of-day setting switches its textures. It
// takes no room in the scene's bounds, can never be selected and saves nothing but its handles.
class Skybox : public Object, private TimeOfDaySubscriber
{
public:
    // The sky model; its textures are named for the morning ("morning_") and renamed for other times.
    static constexpr const char* kModelFile = "data\\skybox\\skybox.ism";
    static constexpr const char* kSunTexture = "data\\skybox\\sun.bmp";
    static constexpr const char* kMoonTexture = "data\\skybox\\moon.tga";
    static constexpr const char* kTextureMark = "morning_";
    // The lowest render band: the sky is drawn first.
    static constexpr uint32_t kRenderPriority = 0x01000000u;
    // The sun's glow and the moon's sprite, in screen pixels.
    static constexpr float kSunRadius = 80.0f;
    static constexpr float kMoonHalfSize = 30.0f;

    explicit Skybox(const ObjectHandle& handle);
    // Deletes the sun, gives back the moon texture and the model copy.
    ~Skybox() override;

    // ---- Object ----

    void Draw(DrawContext& context) override;
    // Nothing meets the sky: the pick index leaves it out of every query but the user's.
    bool IsPickedOnlyBySelection() const override { return true; }
    // Keeps the sun where the settings' sun direction puts it as seen from the view's eye and fades it.
    void Update() override;
    BRELLOW_CLASS(Skybox, Object);
    // The parent handle, then Init.
    void Load(PropertyStream& stream) override;
    uint32_t GetRenderPriority() const override;
    const Box& GetBounds() override;
    Matrix GetTransform() override;
    void SetTransform(const Matrix& transform) override;
    // The sun corona, with coronas on, on the hardware device and in a preset with the sun.
    void PrepareLiveview() override;
    void EndLiveview() override;
    // The sky is never selected.
    void SetSelected(bool select) override;
    bool LoadLighting(DataStream& stream) override;

    // ---- Sky ----

    // The settings' current time of day, the scene's sky, no room in the scene's bounds.
    void Init();
    // A fresh copy of the sky model with the preset's textures (nothing when the index is the current one);
    // the moon's texture in a preset with the moon.
    void SetTimeOfDay(int32_t index);
    // The settings' time of day changed: the preset's textures.
    void TimeOfDayChanged(int32_t timeOfDay) override;

    int32_t GetTimeOfDay() const { return TimeOfDay; }
    Model* GetSkyModel() const { return SkyModel; }
    Corona* GetSunCorona() const { return SunCorona.get(); }
    Texture* GetMoonTexture() const { return MoonTexture; }

private:
    // A fresh copy of the sky model for the current time of day, and the moon's texture; nothing without a
    // graphics device.
    void LoadSky();
    // The render mode and the preset's texture names on every mesh of the copy (which loads it).
    void ApplyPreset();
    // Where the sun or the moon stands as seen from the eye.
    static Vec3 SkyPointFrom(const Vec3& eye);

    Model* SkyModel = nullptr;
    Box Bounds;
    std::unique_ptr<Corona> SunCorona;
    Texture* MoonTexture = nullptr;
    int32_t TimeOfDay = -1;
};
