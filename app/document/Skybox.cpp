/*
 * Draws the sky as a textured model centred on the eye, dressed for the current time of day, and
 * adds a sun corona or a moon sprite while the walkthrough runs. A new time of day loads the model
 * again and swaps its textures by name; without a graphics device that work waits for Draw, which
 * loads whatever is still absent. The corona lives from PrepareLiveview to EndLiveview, and Update
 * must place it before Draw shows it in the right spot.
 */
#include "app/document/Skybox.h"

#include <algorithm>
#include <string>

#include "app/base/App.h"
#include "app/document/Scene.h"
#include "app/document/SceneShell.h"
#include "app/document/Settings.h"
#include "core/base/ClassTable.h"
#include "core/base/TickPath.h"
#include "core/io/Resource.h"
#include "core/math/Matrix.h"
#include "core/math/ViewMatrix.h"
#include "core/text/TextUtils.h"
#include "engine/device/Device.h"
#include "engine/draw/SpriteDrawing.h"
#include "engine/effects/Corona.h"
#include "engine/mesh/Mesh.h"
#include "engine/model/Model.h"
#include "engine/model/ModelMeshIterator.h"
#include "engine/model/ModelNode.h"
#include "engine/render/DrawContext.h"
#include "engine/resources/Texture.h"

namespace {

constexpr float kDegreesToRadians = 0.017453292f;

// Where "morning_" starts in the name, found without regard to case; npos when it is not there.
size_t FindMark(const std::string& name)
{
    const std::string mark = Skybox::kTextureMark;
    if (name.size() < mark.size())
        return std::string::npos;
    // The last start tried still leaves room for the whole mark: a 19-character name and the
    // 8-character mark give starts 0 to 11.
    for (size_t i = 0; i + mark.size() <= name.size(); ++i) {
        if (EqualsNoCase(std::string_view(name).substr(i, mark.size()), mark))
            return i;
    }
    return std::string::npos;
}

// The preset of the index: its name and whether it shows the sun and the moon. Without settings the sky
// shows the morning.
struct SkyPreset
{
    std::string name = "morning";
    bool sun = true;
    bool moon = false;
};

SkyPreset PresetOf(int32_t index)
{
    SkyPreset preset;
    if (const Settings* settings = Settings::Get()) {
        const TimeOfDayPreset& p = settings->GetPreset(index);
        preset.name = p.name;
        preset.sun = p.daylight;
        preset.moon = p.night;
    }
    return preset;
}

} // namespace

Skybox::Skybox(const ObjectHandle& ownHandle) : Object(ownHandle)
{
    // The sky takes no part in lighting: it neither receives lightmaps nor casts shadows.
    SetFlag(kFlagReceivesLightmaps | kFlagCastsShadows, false);
}

Skybox::~Skybox()
{
    SunCorona.reset();
    AssignResource(MoonTexture, static_cast<Texture*>(nullptr));
    AssignResource(SkyModel, static_cast<Model*>(nullptr));
}

void Skybox::Load(PropertyStream& stream)
{
    Object::Load(stream);
    Init();
}

uint32_t Skybox::GetRenderPriority() const
{
    return kRenderPriority;
}

const Box& Skybox::GetBounds()
{
    return Bounds;
}

Matrix Skybox::GetTransform()
{
    return Matrix::Identity();
}

void Skybox::SetTransform(const Matrix&) {}

// The argument is ignored: a request can only clear an existing selection, so the sky never
// becomes selected through here.
void Skybox::SetSelected(bool)
{
    if (IsSelected())
        Object::SetSelected(false);
}

// Reports success without reading anything from the stream.
bool Skybox::LoadLighting(DataStream&)
{
    return true;
}

void Skybox::Init()
{
    const Settings* settings = Settings::Get();
    SetTimeOfDay(settings ? settings->GetTimeOfDay() : Settings::kDefaultTimeOfDay);
    if (Scene* scene = Scene::Get())
        scene->SetSkybox(this);
    // An empty box at the origin, which GetBounds hands out, so the sky's real extent does not
    // show in its bounds.
    Bounds = Box(Vec3(), Vec3());
}

void Skybox::TimeOfDayChanged(int32_t timeOfDay)
{
    SetTimeOfDay(timeOfDay);
}

void Skybox::SetTimeOfDay(int32_t index)
{
    // Asking for the current index again costs nothing; it also means this call cannot be used to
    // force a reload.
    if (index == TimeOfDay)
        return;
    // Stored before loading, because LoadSky and ApplyPreset read the preset through this member.
    TimeOfDay = index;
    LoadSky();
}

void Skybox::LoadSky()
{
    // Models and textures live on the graphics device: a document without one gets its sky when it is first
    // drawn.
    if (!CurrentDevice || !CurrentDevice->D3DDevice)
        return;
    // The model is fetched again because ApplyPreset needs the file's own texture names: once a
    // texture has become sky_noon_top.png, FindMark no longer finds the mark and a change to
    // another preset would skip it.
    Model* fresh = App::GetModelInstance(kModelFile, "");
    if (SkyModel && fresh) {
        // The old root's matrix is carried over before the old model is replaced, so the new one
        // starts with the same scale and turn.
        ModelNode* oldRoot = SkyModel->GetRootNode();
        ModelNode* newRoot = fresh->GetRootNode();
        if (oldRoot && newRoot)
            newRoot->SetTransform(oldRoot->matrix);
    }
    AssignResource(SkyModel, fresh);
    ApplyPreset();
    const SkyPreset preset = PresetOf(TimeOfDay);
    AssignResource(MoonTexture, preset.moon ? App::GetTexture(kMoonTexture) : static_cast<Texture*>(nullptr));
}

void Skybox::ApplyPreset()
{
    if (!SkyModel)
        return;
    const SkyPreset preset = PresetOf(TimeOfDay);
    ModelMeshIterator meshes(*SkyModel);
    while (Mesh* mesh = meshes.Next()) {
        // Set before the texture checks, so meshes without a texture or without the mark get the
        // sky's render mode too.
        mesh->Material.SetRenderMode(RenderModeSkybox);
        if (!mesh->Material.Texture)
            continue;
        const std::string name = mesh->Material.Texture->GetName();
        // For sky_morning_top.png this is 4. The tail then starts at 4 + 8 - 1 = 11, keeping the
        // underscore, and "sky_" + "noon" + "_top.png" make the new name.
        const size_t at = FindMark(name);
        if (at == std::string::npos)
            continue;
        // The rest of the name from the mark's underscore on: sky_morning_top.png becomes sky_noon_top.png.
        const std::string renamed =
            name.substr(0, at) + preset.name + name.substr(at + std::char_traits<char>::length(kTextureMark) - 1);
        AssignResource(mesh->Material.Texture, App::GetTexture(renamed));
    }
}

Vec3 Skybox::SkyPointFrom(const Vec3& eye)
{
    const Settings* settings = Settings::Get();
    const float terrainSize = settings ? settings->terrainSize : 2688.0f;
    const Vec3 sun = settings ? settings->GetSunDirection() : Vec3(0.0f, -1.0f, 0.0f);
    // Steps against the sun direction, the way the light travels, by twice the terrain size. With
    // the fallback values the point is 2 * 2688 = 5376 straight above the eye's x and z. The eye's
    // height is left out, so climbing does not lift the sun or moon.
    return Vec3(eye.x, 0.0f, eye.z) - sun * (2.0f * terrainSize);
}

void Skybox::PrepareLiveview()
{
    const Settings* settings = Settings::Get();
    // The corona needs a hardware device, the coronas option and a preset that shows the sun;
    // otherwise nothing is created and Update returns at once.
    if (!CurrentDevice || CurrentDevice->IsSoftware() || !settings || !settings->IsCoronas() ||
        !PresetOf(TimeOfDay).sun)
        return;
    // Created at the origin; Update moves it to its place in the sky.
    SunCorona = std::make_unique<Corona>(kSunTexture, Vec3(), Vec3(0.0f, -1.0f, 0.0f), 0.0f, 0.0f, kSunRadius,
                                         Corona::kUnlimited, Vec3(1.0f, 1.0f, 1.0f), ObjectHandle());
}

void Skybox::EndLiveview()
{
    SunCorona.reset();
}

BRELLOW_TICK_PATH void Skybox::Update()
{
    if (!SunCorona)
        return;
    SceneShell::ViewLens lens;
    // Without a view lens the corona stays where it was but is still updated.
    if (SceneShell::Get().GetViewLens(lens))
        SunCorona->position = SkyPointFrom(lens.eye);
    SunCorona->Update();
}

void Skybox::Draw(DrawContext& context)
{
    const Settings* settings = Settings::Get();
    if (!CurrentDevice || CurrentDevice->GetCaptureState() == CaptureCaptured)
        return;
    if (settings && ((settings->GetDebugFlags() & Settings::kDebugHideSky) != 0 || settings->IsBackPictureEnabled()))
        return;
    // Catches up on a load that was skipped for want of a device; if the model still cannot be
    // had, the next Draw tries again.
    if (!SkyModel)
        LoadSky();
    if (!SkyModel)
        return;
    // A copy that was unloaded while the sky was hidden comes back with the model file's names.
    if (!SkyModel->IsLoaded())
        ApplyPreset();

    SceneShell::ViewLens lens;
    SceneShell::Get().GetViewLens(lens);
    const float width = static_cast<float>(context.viewport.Width());
    float height = static_cast<float>(context.viewport.Height());
    // Keeps the aspect ratio below from dividing by zero when the viewport has no height.
    if (height <= 0.0f)
        height = 1.0f;
    Matrix projection;
    Matrix::SetPerspective(projection, lens.fov, width / height, lens.nearPlane, lens.farPlane);
    // The camera without its translation: the sky stays centred on the eye.
    Matrix view = context.view;
    view._41 = 0.0f;
    view._42 = 0.0f;
    view._43 = 0.0f;
    {
        // A context of its own leaves the caller's view, with its translation, untouched for the
        // sun and moon below.
        DrawContext skyContext{ViewMatrix(view), projection, context.viewport};
        const float terrainSize = settings ? settings->terrainSize : 2688.0f;
        Matrix world;
        world.SetDiagonal(terrainSize, terrainSize, terrainSize);
        // The compass angle also turns the sun direction, so sky and sun stay aligned; 90 degrees
        // become about 1.5708 radians.
        world.RotateY((settings ? settings->compassAngle : 0.0f) * kDegreesToRadians);
        if (ModelNode* root = SkyModel->GetRootNode())
            root->SetTransform(world);
        // Each face samples its own edge texels: wrapped, a face's far edge (the horizon's ground colour at the
        // bottom) would show as dots along the seam at its near edge.
        CurrentDevice->SetTexture0Clamped(true);
        SkyModel->Draw(skyContext);
    }
    // Switched off again so that later draws can repeat their textures.
    CurrentDevice->SetTexture0Clamped(false);
    // The sky was drawn with other matrices, so the caller's context is applied again before
    // anything else is drawn.
    context.Apply();

    Scene* scene = Scene::Get();
    if (!scene || !scene->IsLiveviewRunning())
        return;
    // A corona takes precedence; the moon is considered only when there is none.
    if (SunCorona) {
        SunCorona->Draw(context);
    } else if (PresetOf(TimeOfDay).moon && MoonTexture) {
        DrawSprite(context, SkyPointFrom(context.eye), MoonTexture, kMoonHalfSize, kMoonHalfSize, RenderModeSprite2D,
                   0xFFFFFFFFu, 0.0f);
    }
}
