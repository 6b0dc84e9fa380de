// The rendered preview of an imported model: the model turned to a three-quarter view and centred, two patches of
// ground under it, the lightmap bake with its progress and Cancel, the picture at 512 x 512 on the current device,
// and the square around the model filtered down to the preview's side.

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "core/base/Program.h"
#include "core/geometry/GeometricQueries.h"
#include "core/image/DibSection.h"
#include "core/math/Box.h"
#include "core/math/Matrix.h"
#include "core/math/ScreenRect.h"
#include "core/math/Vec3.h"
#include "core/math/ViewMatrix.h"
#include "core/text/PathUtils.h"
#include "core/text/TextUtils.h"
#include "engine/device/Device.h"
#include "engine/lightmap/LightmapBuilder.h"
#include "engine/lightmap/LightmapHost.h"
#include "engine/mesh/Mesh.h"
#include "engine/mesh/MeshVertex.h"
#include "engine/model/Model.h"
#include "engine/model/ModelNode.h"
#include "engine/preview/PreviewCache.h"
#include "engine/render/DrawContext.h"
#include "engine/resources/Material.h"
#include "engine/resources/Resources.h"
#include "engine/resources/Texture.h"
#include "platform/gfx/Image32.h"
#include "platform/gfx/codecs/ImageResize.h"
#include "platform/resources/StringTable.h"

namespace {

constexpr float kDegree = 3.14159265358979f / 180.0f;
// The side of the rendered picture and the camera's lens.
constexpr int32_t kRenderSide = 512;
constexpr float kFieldOfView = 30.0f * kDegree;
constexpr float kNear = 1.0f;
constexpr float kFar = 5952.0f;
// The model's largest extent after normalising.
constexpr float kModelExtent = 200.0f;
// How far the eye goes back beyond the framing distance (a fraction of it).
constexpr float kEyeBack = 0.15f;
// Pixels kept around the model's square where the picture allows.
constexpr int32_t kMargin = 40;
constexpr uint32_t kBackground = 0xFF404040u;
constexpr int kCaptionString = 3604;
constexpr const char* kGroundTexture = "data\\terrain\\terrain5.jpg";
constexpr const char* kNearDetailTexture = "data\\default\\default_near_detail.jpg";

bool IsImported(std::string_view item)
{
    return FindNoCase(item, "imported") != std::string_view::npos;
}

// A square patch of ground facing up, half-side h at height y, its texture repeating every 1000 units.
ModelNode* MakeGroundPatch(Model& model, const char* name, float h, float y, float scale)
{
    constexpr float kUv = 0.001f;
    const Vec3 up(0, 1, 0);
    const std::vector<MeshVertex> vertices = {
        MeshVertex(Vec3(-h, y, -h), up, -h * kUv, -h * kUv), MeshVertex(Vec3(-h, y, h), up, -h * kUv, h * kUv),
        MeshVertex(Vec3(h, y, -h), up, h * kUv, -h * kUv), MeshVertex(Vec3(h, y, h), up, h * kUv, h * kUv)};
    const std::vector<uint16_t> indices = {0, 1, 2, 2, 1, 3};
    const Material material(Color4(1.0f, 1.0f, 1.0f, 1.0f), kGroundTexture, 0, 0);
    auto* node = new ModelNode(name, &model);
    node->AddMesh(new Mesh(vertices.data(), indices.data(), 0, 4, 6, material, false));
    Matrix shrink;
    shrink.ScaleXYZ(1.0f / scale, 1.0f / scale, 1.0f / scale);
    node->SetTransform(shrink);
    return node;
}

// The square of the picture to keep: around the centre of the model's rectangle, the rectangle's larger side, grown
// by the margin as far as the picture allows on every side; the whole picture when the model is not in it.
ScreenRect SquareAround(const ScreenRect& model)
{
    const ScreenRect whole(0, 0, kRenderSide, kRenderSide);
    if (model.IsEmpty())
        return whole;
    const int32_t cx = model.left + model.Width() / 2;
    const int32_t cy = model.top + model.Height() / 2;
    const int32_t half = std::max(model.Width(), model.Height()) / 2;
    ScreenRect square(cx - half, cy - half, cx + half, cy + half);
    const int32_t margin = std::max(
        0, std::min({kMargin, square.left, square.top, kRenderSide - square.right, kRenderSide - square.bottom}));
    square = ScreenRect(std::max(0, square.left - margin), std::max(0, square.top - margin),
                        std::min(kRenderSide, square.right + margin), std::min(kRenderSide, square.bottom + margin));
    return square.IsEmpty() ? whole : square;
}

// The square of the 24-bit picture filtered down to the preview's side, as a 24-bit bitmap.
std::unique_ptr<DibSection> Downsample(const DibSection& picture, const ScreenRect& square)
{
    Image32 part(static_cast<uint32_t>(square.Width()), static_cast<uint32_t>(square.Height()));
    for (int32_t y = 0; y < square.Height(); ++y) {
        const uint8_t* row = picture.Row(square.top + y) + 3 * square.left;
        uint32_t* out = part.Row(static_cast<uint32_t>(y));
        for (int32_t x = 0; x < square.Width(); ++x)
            out[x] = 0xFF000000u | (uint32_t{row[3 * x + 2]} << 16) | (uint32_t{row[3 * x + 1]} << 8) | row[3 * x];
    }
    const Image32 small = ImageResize::Resize(part, PreviewCache::kSide, PreviewCache::kSide, ImageFilter::Triangle);
    std::unique_ptr<DibSection> preview = DibSection::Create(PreviewCache::kSide, PreviewCache::kSide, 24);
    if (!preview || small.Width() != static_cast<uint32_t>(PreviewCache::kSide))
        return nullptr;
    for (int32_t y = 0; y < PreviewCache::kSide; ++y) {
        const uint32_t* source = small.Row(static_cast<uint32_t>(y));
        uint8_t* out = preview->Row(y);
        for (int32_t x = 0; x < PreviewCache::kSide; ++x) {
            out[3 * x] = static_cast<uint8_t>(source[x] & 0xFF);
            out[3 * x + 1] = static_cast<uint8_t>((source[x] >> 8) & 0xFF);
            out[3 * x + 2] = static_cast<uint8_t>((source[x] >> 16) & 0xFF);
        }
    }
    return preview;
}

// Puts the model's root matrix back, takes the ground patches out and deletes them, whatever way the rendering ends.
class PoseGuard
{
public:
    PoseGuard(Model& model_, ModelNode& root_) : model(model_), root(root_), saved(root_.matrix) {}
    PoseGuard(const PoseGuard&) = delete;
    PoseGuard& operator=(const PoseGuard&) = delete;
    ~PoseGuard()
    {
        for (ModelNode* patch : patches) {
            if (model.RemoveNode(patch))
                delete patch;
        }
        root.SetTransform(saved);
    }
    void AddPatch(ModelNode* patch)
    {
        root.AddChild(patch);
        patches.push_back(patch);
    }

private:
    Model& model;
    ModelNode& root;
    Matrix saved;
    std::vector<ModelNode*> patches;
};

} // namespace

std::unique_ptr<DibSection> PreviewCache::RenderPreview(std::string_view item, bool forced, Model* given)
{
    if (!forced)
        if (std::unique_ptr<DibSection> found = LoadPreviewFile(item))
            return found;
    // Shipped models come with their previews and are never rendered.
    if (!IsImported(item))
        return nullptr;
    Device* device = CurrentDevice;
    if (!device)
        return nullptr;

    // The model: the given one, else a private copy of the item's (unloaded again when done).
    Model* model = given;
    if (!model) {
        model = Resources::GetModelInstance(item, "");
        if (!model || !(model->flags & Model::OwnFile)) {
            if (model)
                model->Unload();
            return nullptr;
        }
    }
    struct CopyGuard
    {
        Model* copy;
        ~CopyGuard()
        {
            if (copy)
                copy->Unload();
        }
    } copyGuard{given ? nullptr : model};

    ModelNode* root = model->GetRootNode();
    if (!root)
        return nullptr;
    Texture* detail = Resources::Get().GetUITexture(Resources::UITexture::NearDetail);
    if (!detail)
        detail = Resources::GetTexture(kNearDetailTexture);
    std::vector<Mesh*> meshes;
    model->CollectMeshes(meshes);
    for (Mesh* mesh : meshes)
        mesh->Material.SetDetailTexture(detail);

    std::unique_ptr<DibSection> preview;
    bool completed = false;
    {
        PoseGuard pose(*model, *root);
        // Normalised: centred, its largest extent 200, turned to a view from the front right and above, centred
        // again as turned.
        root->SetTransform(Matrix());
        const Box first = model->GetBounds();
        const Vec3 size = first.Size();
        const float extent = std::max({size.x, size.y, size.z});
        // A model without extent (or with a broken one) would scale without bound.
        if (!(extent > 0.0f) || !std::isfinite(extent))
            return nullptr;
        const float scale = kModelExtent / extent;
        Matrix pose0;
        pose0.Translate(-first.Center());
        pose0.ScaleXYZ(scale, scale, scale);
        pose0.RotateY(-30.0f * kDegree);
        pose0.RotateX(-30.0f * kDegree);
        root->SetTransform(pose0);
        pose0.Translate(-model->GetBounds().Center());
        root->SetTransform(pose0);
        const Box framed = model->GetBounds();

        // The camera frames the model, a little further back.
        const ScreenRect picture(0, 0, kRenderSide, kRenderSide);
        Vec3 eye;
        Vec3 target;
        FrameBoxInView(framed, picture, kFieldOfView, 1.0f, eye, target);
        eye = target + (eye - target) * (1.0f + kEyeBack);
        ViewMatrix view;
        view.LookAt(eye, target, Vec3(0, 1, 0));
        Matrix projection;
        Matrix::SetPerspective(projection, kFieldOfView, 1.0f, kNear, kFar);
        ScreenRect modelRect;
        {
            DrawContext context(view, projection, picture);
            model->GetScreenRect(modelRect, &context);
        }

        // The ground under it; the far patch only closes the horizon: it has no lightmap, its corners are lit.
        ModelNode* nearGround = MakeGroundPatch(*model, "preview_ground", 600.0f, 0.0f, scale);
        ModelNode* farGround = MakeGroundPatch(*model, "preview_far_ground", 2400.0f, -8.0f, scale);
        farGround->DiscardLightmaps();
        pose.AddPatch(nearGround);
        pose.AddPatch(farGround);

        Vec3 light(0.0f, -10.0f, 0.0f);
        Matrix turn;
        turn.RotateX(-65.0f * kDegree);
        turn.RotateY(-25.0f * kDegree);
        light = light.TransformNormal(turn).Normalized();
        std::string caption = LoadString(kCaptionString);
        const size_t at = caption.find("%s");
        if (at != std::string::npos)
            caption.replace(at, 2, FileTitle(item));
        {
            LightmapBuilder builder(2, light, Vec3(0.5f, 0.5f, 0.5f), Vec3(0.8f, 0.8f, 0.8f));
            busy = true;
            completed = builder.Build(caption, model);
            busy = false;
        }
        if (completed) {
            LightmapHost& host = LightmapHost::Get();
            host.BeginWaitCursor();
            const std::unique_ptr<DibSection> image =
                device->RenderToImage(view, model, kRenderSide, kRenderSide, kBackground, projection, nullptr);
            host.EndWaitCursor();
            if (image && image->Width() == kRenderSide && image->Height() == kRenderSide && image->BitsPerPixel() == 24)
                preview = Downsample(*image, SquareAround(modelRect));
        }
    }
    model->UseLightmapModes();
    if (!completed || !preview)
        return nullptr;
    WritePreview(item, *preview);
    return preview;
}

void PreviewCache::RefreshRendered(std::string_view item, Model* model)
{
    const std::string name = ResolveDataPath(item);
    std::unique_ptr<DibSection> bitmap = RenderPreview(name, true, model);
    const int found = FindIndex(name);
    if (found >= 0)
        records[static_cast<std::size_t>(found)]->bitmap = std::move(bitmap);
}
