#include "app/document/BackPicture.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

#include "app/base/App.h"
#include "app/document/BackPictureSettings.h"
#include "app/document/SceneShell.h"
#include "app/document/Settings.h"
#include "core/geometry/GeometricQueries.h"
#include "core/math/Color4.h"
#include "core/math/MathUtil.h"
#include "core/math/Plane.h"
#include "engine/device/Device.h"
#include "engine/mesh/Mesh.h"
#include "engine/mesh/MeshBuilder.h"
#include "engine/mesh/MeshVertex.h"
#include "engine/model/Model.h"
#include "engine/model/ModelNode.h"
#include "engine/render/DrawContext.h"
#include "engine/resources/Material.h"
#include "engine/resources/Resources.h"
#include "engine/resources/Texture.h"

namespace {

// The picture camera stands over the front edge of the land, at its middle; the search measures distances to the
// ground point under it.
constexpr float kCameraX = 1344.0f;
// The quad is this many units high where that many fill the picture camera's field of view.
constexpr float kQuadHeight = 100.0f;
// The fields of view the search tries (degrees, whole steps), its angles (degrees below the horizontal) and the
// camera it returns when no candidate fits.
constexpr float kFirstFov = 36.0f;
constexpr float kEndFov = 45.0f;
constexpr float kAngleStep = 0.05f;
constexpr float kEndAngle = 15.0f;
constexpr float kNoError = 9999999.0f;
// The progress position moves every this many candidates.
constexpr int kProgressStep = 10;

Material PictureMaterial(Texture* texture)
{
    return Material(Color4(1.0f, 1.0f, 1.0f, 1.0f), texture, RenderModeBackPicture, 0, 0);
}

// The picture camera's view matrix: at eye, looking along +z turned down by the angle (degrees).
Matrix CandidateView(float cameraHeight, float angleDegrees)
{
    const Vec3 eye(kCameraX, cameraHeight, 0.0f);
    const float angle = angleDegrees * kPi / 180.0f;
    const Vec3 at = eye + Vec3(0.0f, -std::sin(angle), std::cos(angle));
    Matrix view;
    Matrix::SetLookAt(view, eye, at, Vec3(0.0f, 1.0f, 0.0f));
    return view;
}

// The ground point of a pixel through the inverse of view x projection, as GroundPointOfMark explains.
Vec3 GroundPointThrough(const Matrix& inverseViewProjection, const Vec2& pixel, float width, float height)
{
    const float x = pixel.x / width * 2.0f - 1.0f;
    const float y = 1.0f - pixel.y / height * 2.0f;
    const Vec3 nearPoint = Vec3(x, y, 0.0f).TransformCoord(inverseViewProjection);
    const Vec3 farPoint = Vec3(x, y, 1.0f).TransformCoord(inverseViewProjection);
    Vec3 hit;
    if (!IntersectSegmentPlane(nearPoint, farPoint, Plane(0.0f, 1.0f, 0.0f, 0.0f), &hit))
        return Vec3(BackPicture::kNoPoint, BackPicture::kNoPoint, BackPicture::kNoPoint);
    return hit;
}

bool IsNoPoint(const Vec3& point)
{
    return point.x == BackPicture::kNoPoint;
}

// The distance between the ground points of two pixels; kNoPoint when either misses the ground.
float GroundDistance(const Matrix& inverseViewProjection, const Vec2& a, const Vec2& b, float width, float height)
{
    const Vec3 pa = GroundPointThrough(inverseViewProjection, a, width, height);
    const Vec3 pb = GroundPointThrough(inverseViewProjection, b, width, height);
    if (IsNoPoint(pa) || IsNoPoint(pb))
        return BackPicture::kNoPoint;
    return (pb - pa).Length();
}

float VerticalLengthThrough(const Matrix& viewProjection, const Matrix& inverseViewProjection, const Vec2& a,
                            const Vec2& b, float c, float width, float height)
{
    const Vec2& foot = a.y > b.y ? a : b;
    const Vec3 ground = GroundPointThrough(inverseViewProjection, foot, width, height);
    if (IsNoPoint(ground))
        return BackPicture::kNoPoint;
    const Vec3 top(ground.x, ground.y + c, ground.z);
    const Matrix& m = viewProjection;
    const float cx = top.x * m._11 + top.y * m._21 + top.z * m._31 + m._41;
    const float cy = top.x * m._12 + top.y * m._22 + top.z * m._32 + m._42;
    const float cw = top.x * m._14 + top.y * m._24 + top.z * m._34 + m._44;
    // A top behind the camera has no place in the picture.
    if (!(cw > 0.0f))
        return BackPicture::kNoPoint;
    const float px = (cx / cw + 1.0f) * 0.5f * width;
    const float py = (1.0f - cy / cw) * 0.5f * height;
    const float dx = px - foot.x;
    const float dy = py - foot.y;
    return std::sqrt(dx * dx + dy * dy);
}

// A target length of 1 or less counts as 1, so that no ratio divides by nothing.
float AtLeastOne(float value)
{
    return value <= 1.0f ? 1.0f : value;
}

float ClampHeight(float height)
{
    return std::clamp(height, BackPicture::kMinHeight, BackPicture::kMaxHeight);
}

} // namespace

// ---- Construction

BackPicture::BackPicture() = default;

BackPicture::~BackPicture()
{
    AssignResource(model, static_cast<Model*>(nullptr));
    AssignResource(texture, static_cast<Texture*>(nullptr));
}

void BackPicture::PrepareModel()
{
    if (!model) {
        ResourceRegistry* models = Resources::Get().GetRegistry(Resources::RegistryKind::Models);
        char name[64];
        // The generated number names the model; a registry that outlived a reset counter keeps its old names.
        do {
            std::snprintf(name, sizeof name, "BackPicture%d", static_cast<int>(App::Get().NextGeneratedNameNumber()));
        } while (models && models->Find(name));
        AssignResource(model, App::CreateModel(name));
        model->SetSortMode(0);
    }
    if (!model->IsLoaded() || !model->GetRootNode() || model->GetRootNode()->CountMeshes() == 0)
        BuildQuad();
}

void BackPicture::BuildQuad()
{
    // A generated model has no file to load from: it is made again, empty, with its one quad.
    model->MakeEmpty();
    MeshBuilder builder(true);
    const Vec3 normal(0.0f, 0.0f, -1.0f);
    // The picture's top-left corner at (-0.5, 0.5); the camera looks along +z, so these turn clockwise on screen.
    const MeshVertex topLeft(Vec3(-0.5f, 0.5f, 0.0f), normal, 0.0f, 0.0f);
    const MeshVertex topRight(Vec3(0.5f, 0.5f, 0.0f), normal, 1.0f, 0.0f);
    const MeshVertex bottomRight(Vec3(0.5f, -0.5f, 0.0f), normal, 1.0f, 1.0f);
    const MeshVertex bottomLeft(Vec3(-0.5f, -0.5f, 0.0f), normal, 0.0f, 1.0f);
    builder.AddTriangle(topLeft, topRight, bottomRight);
    builder.AddTriangle(topLeft, bottomRight, bottomLeft);
    std::unique_ptr<Mesh> mesh = builder.CreateMesh(PictureMaterial(texture));
    if (ModelNode* root = model->GetRootNode())
        root->AddMesh(mesh.release());
}

// ---- The picture

void BackPicture::LoadTexture(const std::string& fileName)
{
    AssignResource(texture, App::GetTexture(fileName, false, true));
    if (model && model->IsLoaded() && model->GetRootNode() && model->GetRootNode()->CountMeshes() > 0)
        model->SetMaterial(PictureMaterial(texture));
    uint32_t fileWidth = 0;
    uint32_t fileHeight = 0;
    texture->GetImageSize(&fileWidth, &fileHeight);
    width = static_cast<int32_t>(std::min<uint32_t>(fileWidth, INT32_MAX));
    height = std::max<int32_t>(static_cast<int32_t>(std::min<uint32_t>(fileHeight, INT32_MAX)), 1);
    aspect = static_cast<float>(width) / static_cast<float>(height);
}

bool BackPicture::IsCurrent(const std::string& fileName) const
{
    if (!texture || !texture->IsLoaded() || !texture->IsFromFile())
        return false;
    ResourceRegistry* textures = Resources::Get().GetRegistry(Resources::RegistryKind::Textures);
    return textures && textures->Find(fileName) == texture;
}

void BackPicture::Update()
{
    Settings* settings = Settings::Get();
    if (!settings)
        return;
    const BackPictureSettings& current = settings->GetBackPicture();
    if (IsCurrent(current.picture))
        return;
    LoadTexture(current.picture);
    if (texture) {
        // A picture that could not be read before is read again: the file may have been mended since.
        if (texture->IsLoaded() && !texture->IsFromFile())
            texture->Unload();
        texture->Use();
        if (texture->IsFromFile())
            return;
    }
    // The picture cannot be shown: the background picture goes off, whether the file is missing or unreadable.
    BackPictureSettings off = current;
    off.enabled = false;
    settings->SetBackPicture(off);
}

Matrix BackPicture::QuadWorldMatrix(float pictureAspect, float fieldOfViewDegrees, const Matrix& cameraToWorld)
{
    Matrix scale;
    scale.SetDiagonal(pictureAspect * kQuadHeight, kQuadHeight, 1.0f);
    const float halfAngle = fieldOfViewDegrees * kPi / 360.0f;
    Matrix move;
    move.SetTranslationXYZ(0.0f, 0.0f, kQuadHeight * 0.5f / std::tan(halfAngle));
    return scale * move * cameraToWorld;
}

void BackPicture::Draw(DrawContext& context)
{
    Device* device = CurrentDevice;
    const Settings* settings = Settings::Get();
    if (!device || device->GetCaptureState() == CaptureCaptured || !settings || !settings->IsBackPictureEnabled())
        return;
    if (SceneShell::Get().IsViewTopDown() && !device->IsRenderingToImage())
        return;
    Update();
    // A picture that could not be read has switched itself off.
    if (!settings->IsBackPictureEnabled())
        return;

    PrepareModel();
    model->Use();
    if (ModelNode* root = model->GetRootNode())
        root->SetTransform(QuadWorldMatrix(aspect, settings->GetBackPicture().fieldOfView, context.camera.inverse));
    model->Draw(context);
}

// ---- The picture camera

void BackPicture::GetHeightRange(float settingsHeight, float& lo, float& hi)
{
    lo = ClampHeight(settingsHeight - kHeightReach);
    hi = ClampHeight(settingsHeight + kHeightReach);
    // A height the clamp pinned still gets its neighbours tried.
    if (lo == hi) {
        lo -= 1.0f;
        hi += 1.0f;
    }
}

int BackPicture::GetProgressRange(float lo, float hi)
{
    return static_cast<int>(std::lround((hi - lo) * static_cast<float>(kCandidatesPerHeight)));
}

Vec3 BackPicture::GroundPointOfMark(const Vec2& pixel, const Matrix& projection, const Matrix& view, float width,
                                    float height)
{
    Matrix inverse = view * projection;
    if (!inverse.TryInvert())
        return Vec3(kNoPoint, kNoPoint, kNoPoint);
    return GroundPointThrough(inverse, pixel, width, height);
}

float BackPicture::VerticalPixelLength(const Vec2& a, const Vec2& b, float c, const Matrix& projection,
                                       const Matrix& view, float width, float height)
{
    const Matrix viewProjection = view * projection;
    Matrix inverse = viewProjection;
    if (!inverse.TryInvert())
        return kNoPoint;
    return VerticalLengthThrough(viewProjection, inverse, a, b, c, width, height);
}

float BackPicture::CalculatePictureCamera(const Marks& marks, float a, float b, float c, float d,
                                          BackPictureSettings& settings, Progress* progress)
{
    float lo = 0.0f;
    float hi = 0.0f;
    GetHeightRange(settings.cameraHeight, lo, hi);
    if (progress) {
        progress->Start(kSearchCaption, GetProgressRange(lo, hi));
        progress->SetPosition(1);
    }

    float bestError = kNoError;
    float bestFov = kFirstFov;
    float bestAngle = 0.0f;
    float bestHeight = ClampHeight(settings.cameraHeight);

    // The marks in pixels of the picture as it is now.
    Update();
    const float pictureWidth = static_cast<float>(width);
    const float pictureHeight = static_cast<float>(height);
    Marks pixels;
    for (size_t i = 0; i < marks.size(); ++i)
        pixels[i] = Vec2(marks[i].x * pictureWidth, marks[i].y * pictureHeight);
    const float targetA = AtLeastOne(a);
    const float targetB = AtLeastOne(b);
    const float targetD = AtLeastOne(d);
    const float upright = (pixels[5] - pixels[4]).Length();
    const float targetUpright = AtLeastOne(upright);
    const Vec3 cameraFoot(kCameraX, 0.0f, 0.0f);

    // A picture without pixels has nothing to measure; every candidate is invalid then.
    const bool measurable = pictureWidth > 0.0f && pictureHeight > 0.0f;
    int count = 0;
    for (float fov = kFirstFov; measurable && fov < kEndFov; fov += 1.0f) {
        Matrix projection;
        Matrix::SetPerspective(projection, fov * kPi / 180.0f, aspect, kNearDistance, kFarDistance);
        for (float h = lo; h < hi; h += 1.0f) {
            for (float angle = 0.0f; angle < kEndAngle; angle += kAngleStep) {
                const Matrix viewProjection = CandidateView(h, angle) * projection;
                Matrix inverse = viewProjection;
                if (inverse.TryInvert()) {
                    const float m1 = GroundDistance(inverse, pixels[0], pixels[1], pictureWidth, pictureHeight);
                    const float m2 = GroundDistance(inverse, pixels[2], pixels[3], pictureWidth, pictureHeight);
                    const float m3 = VerticalLengthThrough(viewProjection, inverse, pixels[4], pixels[5], c,
                                                           pictureWidth, pictureHeight);
                    const Vec3 p7 = GroundPointThrough(inverse, pixels[6], pictureWidth, pictureHeight);
                    const float m4 = IsNoPoint(p7) ? kNoPoint : (p7 - cameraFoot).Length();
                    if (m1 != kNoPoint && m2 != kNoPoint && m3 != kNoPoint && m4 != kNoPoint) {
                        const float error = std::fabs(m1 / targetA - 1.0f) + std::fabs(m2 / targetB - 1.0f) +
                                            std::fabs(m3 / targetUpright - 1.0f) + std::fabs(m4 / targetD - 1.0f);
                        // Of equal candidates the first stays; a measure that is not a number never wins.
                        if (error < bestError) {
                            bestError = error;
                            bestFov = fov;
                            bestAngle = angle;
                            bestHeight = h;
                        }
                    }
                }
                ++count;
                if (progress && count % kProgressStep == 0)
                    progress->SetPosition(count);
            }
        }
    }

    settings.angle = bestAngle;
    settings.fieldOfView = bestFov;
    settings.cameraHeight = bestHeight;
    const float accuracy = bestError == kNoError ? 0.0f : std::clamp(1.0f - bestError * 0.25f, 0.0f, 1.0f);
    if (progress)
        progress->Finish();
    return accuracy;
}
