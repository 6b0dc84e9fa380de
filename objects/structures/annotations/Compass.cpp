/*
 * Shows the scene's compass as one flat textured square lying just above the ground. Position,
 * size and angle live in the scene's Settings and not in the object, so the editing methods write
 * there and then call Rebuild. Rebuild turns the settings into a transform, an outline and a box,
 * which drawing, picking and bounds then use. Mesh and texture need a device, so both are made
 * late and tried again, while the outline and box exist without one.
 */
#include "objects/structures/annotations/Compass.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>

#include "app/base/App.h"
#include "app/document/Settings.h"
#include "app/document/objects/ObjectStringIds.h"
#include "app/document/objects/SceneHost.h"
#include "app/document/objects/TerrainAccess.h"
#include "app/document/properties/Prop.h"
#include "app/document/properties/PropList.h"
#include "core/geometry/GroundHeightHost.h"
#include "core/geometry/RayQuery.h"
#include "core/io/PropertyStream.h"
#include "core/math/MathUtil.h"
#include "core/text/StringResource.h"
#include "engine/device/Device.h"
#include "engine/mesh/Mesh.h"
#include "engine/mesh/MeshVertex.h"
#include "engine/model/Model.h"
#include "engine/model/ModelNode.h"
#include "engine/outline/Polyline.h"
#include "engine/render/DrawContext.h"
#include "engine/resources/Material.h"
#include "engine/resources/Texture.h"

namespace {

constexpr float kDegreesToRadians = 0.017453292f;
constexpr float kRadiansToDegrees = 57.295776f;

std::string Text(int id)
{
    return StringResourceFirstLine(id);
}

std::string FloatText(float value)
{
    char buffer[64];
    std::snprintf(buffer, sizeof(buffer), "%f", static_cast<double>(value));
    return buffer;
}

// Shared by the class defaults and the panel of the placed compass, so both offer the same rows
// and ranges.
void MakeCompassRows(PropList& list, float size, float angle)
{
    list.Add(Object::OptionsRow(Compass::kPropOptions));
    list.Add(Prop::FloatNumber(Compass::kPropSize, 1, size, 1, Compass::kMinSize, Compass::kMaxSize,
                               Text(Compass::kSizeStringId), Compass::kMinSize, Compass::kMaxSize));
    list.Add(Prop::FloatNumber(Compass::kPropAngle, 2, angle, 1, -360.0f, 360.0f, Text(ObjectStringIds::kAngle),
                               -360.0f, 360.0f));
}

// The settings the compass is laid by: a landscape may hold anything, the compass stays finite and in its range.
struct Placement
{
    Vec3 position;
    float size;
    float angle;
};

// Each setting is checked on its own, so one bad value falls back to its default without
// discarding the others. The height is always 0 here because Rebuild takes it from the ground.
Placement UsablePlacement(const Settings* settings)
{
    Placement p{Settings::kDefaultCompassPosition, Settings::kDefaultCompassSize, 0.0f};
    if (!settings)
        return p;
    const Vec3& at = settings->compassPos;
    if (std::isfinite(at.x) && std::isfinite(at.z) && std::fabs(at.x) < 1e9f && std::fabs(at.z) < 1e9f)
        p.position = Vec3(at.x, 0.0f, at.z);
    if (std::isfinite(settings->compassSize))
        p.size = std::clamp(settings->compassSize, Compass::kMinSize, Compass::kMaxSize);
    // Whole turns are dropped and the sign is kept: 450 becomes 90 and -450 becomes -90.
    if (std::isfinite(settings->compassAngle))
        p.angle = std::fmod(settings->compassAngle, 360.0f);
    return p;
}

} // namespace

Compass::Compass(const ObjectHandle& ownHandle) : Object(ownHandle)
{
    SetFlag(kFlagReceivesLightmaps | kFlagCastsShadows | kFlagPersistent, false);
    SetFlag(kFlagOnePerScene | kFlagExcluded, true);
    // Draw and Rebuild use the model without testing for null, so it is made with the object.
    MakeModel();
}

Compass::~Compass()
{
    AssignResource(texture, static_cast<Texture*>(nullptr));
    AssignResource(model, static_cast<Model*>(nullptr));
}

PropList& Compass::DefaultProps()
{
    static PropList list;
    return list;
}

void Compass::InitClass()
{
    PropList& list = DefaultProps();
    // A filled list means the class was set up before; going on would add the rows a second time.
    if (list.GetCount() > 0)
        return;
    list.Add(TitleRow(kPropTitle, PanelMode::kTool, kNameStringId));
    MakeCompassRows(list, DefaultSize(), 0.0f);
}

float Compass::DefaultSize()
{
    return Settings::kDefaultCompassSize;
}

Vec3 Compass::DefaultPosition()
{
    return Settings::kDefaultCompassPosition;
}

void Compass::MakeModel()
{
    char name[32];
    std::snprintf(name, sizeof(name), "Compass%d", App::Get().NextGeneratedNameNumber());
    // The running number keeps the generated model names apart.
    AssignResource(model, App::CreateModel(name));
    model->SetRootNode(std::make_unique<ModelNode>(name, model));
    MakeQuad();
}

void Compass::MakeQuad()
{
    // Meshes live on a device: a compass made before one exists gets its square at its first rebuild.
    ModelNode* root = model->GetRootNode();
    // The mesh count makes repeated calls harmless: Rebuild calls this each time, but the square
    // is added once.
    if (!CurrentDevice || !root || root->meshes.GetCount() > 0)
        return;
    // One unit square lying flat, facing up, the picture's top towards +z (up the plan in the top-down view).
    const Vec3 up(0.0f, 1.0f, 0.0f);
    const MeshVertex vertices[4] = {
        {Vec3(-0.5f, 0.0f, -0.5f), up, 0.0f, 1.0f},
        {Vec3(0.5f, 0.0f, -0.5f), up, 1.0f, 1.0f},
        {Vec3(0.5f, 0.0f, 0.5f), up, 1.0f, 0.0f},
        {Vec3(-0.5f, 0.0f, 0.5f), up, 0.0f, 0.0f},
    };
    // Two triangles share the diagonal from corner 0 to corner 2.
    const uint16_t indices[6] = {0, 2, 1, 0, 3, 2};
    root->AddMesh(new Mesh(vertices, indices, 0, 4, 6,
                           Material(Color4(1, 1, 1, 1), static_cast<::Texture*>(nullptr), RenderModeModelAlpha, 0, 0),
                           false));
    model->SetSortMode(0);
    // The new mesh starts without a texture, so the picture is put on at once.
    ApplyPicture();
}

// Loads the picture and gives it to the model. Without a device nothing happens and pictureFile
// keeps the choice for a later call.
void Compass::ApplyPicture()
{
    if (!CurrentDevice)
        return;
    AssignResource(texture, App::GetTexture(pictureFile));
    if (texture)
        model->SetMaterial(Material(Color4(1, 1, 1, 1), texture, RenderModeModelAlpha, 0, 0));
}

void Compass::SetPicture(const std::string& file)
{
    pictureFile = file;
    ApplyPicture();
    // The width follows the picture's proportions, so a new picture needs a new layout.
    Rebuild();
}

// ---- The scene

void Compass::AttachToScene()
{
    if (!texture)
        ApplyPicture();
    Rebuild();
}

// Puts the compass 80 units beyond the terrain's far x side, halfway along z: an extent of 1000 by
// 600 gives x 1080 and z 300. This changes the setting alone; Rebuild has to run before the
// compass is seen there.
void Compass::ResetPosition()
{
    Settings* settings = Settings::Get();
    TerrainAccess* ground = TerrainAccess::Of(SceneHost::Get().GetTerrain());
    if (!settings || !ground)
        return;
    const Vec3 extent = ground->GetExtent();
    settings->compassPos = Vec3(extent.x + 80.0f, 0.0f, extent.z * 0.5f);
}

void Compass::Rebuild()
{
    SetDirty();
    MakeQuad();
    const Placement p = UsablePlacement(Settings::Get());
    uint32_t w = 1, h = 1;
    if (texture)
        texture->GetImageSize(&w, &h);
    // The size setting is the depth, and the width follows the image. An image of 256 by 512 at
    // size 100 gives a square 50 wide and 100 deep. Without an image the sides are equal.
    const float aspect = w > 0 && h > 0 ? static_cast<float>(w) / static_cast<float>(h) : 1.0f;
    depth = p.size;
    width = p.size * aspect;
    const float hx = width * 0.5f, hz = depth * 0.5f;
    const Vec3 corners[4] = {
        Vec3(p.position.x - hx, 0.0f, p.position.z - hz), Vec3(p.position.x - hx, 0.0f, p.position.z + hz),
        Vec3(p.position.x + hx, 0.0f, p.position.z + hz), Vec3(p.position.x + hx, 0.0f, p.position.z - hz)};
    float top = -9999999.0f;
    GroundHeightHost& groundHost = GroundHeightHost::Get();
    for (const Vec3& corner : corners) {
        const float y = groundHost.GroundHeight(corner, GroundHeightHost::kWalkways);
        // The highest corner decides, so that the flat picture does not sink below the ground at
        // the other corners. Heights that are not finite are passed over.
        if (std::isfinite(y))
            top = std::max(top, y);
    }
    height = top + kLift;
    Matrix transform;
    // Scaling comes first, then turning, then moving. Turning before scaling would skew a picture
    // with unequal sides, and moving before turning would swing it around the world's origin.
    transform.SetDiagonal(width, 1.0f, depth);
    transform.RotateY(p.angle * kDegreesToRadians);
    transform.Translate(Vec3(p.position.x, height, p.position.z));
    if (ModelNode* root = model->GetRootNode())
        root->SetTransform(transform);
    model->SetBoundsDirty();
    Vec3List unit;
    for (const Vec3& c :
         {Vec3(0.5f, 0.0f, -0.5f), Vec3(-0.5f, 0.0f, -0.5f), Vec3(-0.5f, 0.0f, 0.5f), Vec3(0.5f, 0.0f, 0.5f)})
        unit.PushBack(c);
    Polyline built;
    // The same transform is applied to the outline as to the model, so the selection line and the
    // pick area match the drawn picture.
    built.Build(unit, transform, true);
    outline = built.points;
    bounds.Reset();
    bounds.ExtendByPoints(outline);
    // The scene's pick index finds the compass by its box.
    NoteBoundsChanged();
    SceneHost::Get().ObjectChanged(*this);
}

// ---- Drawing and picking

void Compass::Draw(DrawContext& context)
{
    // The compass is an editing aid and stays out of walkthroughs and rendered images.
    if (SceneHost::Get().IsWalkthroughRunning() || (CurrentDevice && CurrentDevice->IsRenderingToImage()))
        return;
    // A picture that could not be loaded earlier is tried again here. Rebuild follows because the
    // image's size sets the width.
    if (!texture && CurrentDevice) {
        ApplyPicture();
        Rebuild();
    }
    model->Draw(context);
    if (IsSelected() || HasFlag(kFlagHighlighted)) {
        Polyline line;
        line.points = outline;
        line.closed = true;
        line.Draw(context, IsSelected() ? kSelectedColor : kHighlightColor);
    }
}

void Compass::Update()
{
    // The height was sampled from the ground, so it is out of date once the terrain changes.
    if (SceneHost::Get().IsTerrainChanged())
        Rebuild();
}

void Compass::HitTest(RayQuery& query)
{
    if (!query.Accepts(this) || query.purpose != RayQuery::kPurposeSelection)
        return;
    // The picture is one flat square: the ray meets its plane inside the outline (the model's own test needs its
    // mesh, which only a device holds).
    const Vec3 d = query.end - query.start;
    // A ray running level with the plane has no single crossing, and the division below would
    // fail.
    if (outline.Size() < 3 || std::fabs(d.y) < 1e-9f)
        return;
    // The fraction of the ray at which it reaches the compass's height: from y 100 down to y 0
    // with the compass at 20, t is 0.8.
    const float t = (height - query.start.y) / d.y;
    // Written as a negated range so that a NaN is rejected too.
    if (!(t >= 0.0f && t <= 1.0f))
        return;
    const Vec3 at = query.start + d * t;
    Polyline square;
    square.points = outline;
    square.closed = true;
    if (!square.Contains(at))
        return;
    // The distance is compared before and after, so the compass becomes the current object only if
    // its hit was recorded as the nearer one.
    const float before = query.hitDistance;
    query.RecordHit(this, at, Vec3(0.0f, 1.0f, 0.0f), d.Length() * t, 0, 0);
    if (query.hitDistance < before)
        query.SetCurrentObject(this);
}

bool Compass::GetScreenRect(ScreenRect& rect)
{
    return Polyline::ScreenRectOf(outline, &rect);
}

const Box& Compass::GetBounds()
{
    // The flat square's box, whether or not a device holds its mesh yet.
    return bounds;
}

// ---- Placement

Vec3 Compass::GetPosition()
{
    const Settings* settings = Settings::Get();
    // Returns the setting as stored, without the checks Rebuild applies when it lays the compass.
    return settings ? settings->compassPos : DefaultPosition();
}

Vec3 Compass::GetSize()
{
    const Settings* settings = Settings::Get();
    const float size = settings ? settings->compassSize : DefaultSize();
    return Vec3(size, 1.0f, size);
}

float Compass::GetAngle()
{
    const Settings* settings = Settings::Get();
    // The setting is in degrees, while callers of this method get radians.
    return (settings ? settings->compassAngle : 0.0f) * kDegreesToRadians;
}

void Compass::Move(const Matrix&, const Vec3& position, const Vec3& displacement)
{
    if (Settings* settings = Settings::Get())
        settings->compassPos = position + displacement;
    Rebuild();
}

void Compass::Rotate(const Matrix&, const Vec3& centre, const Vec3& position, float angle, float extraAngle)
{
    if (Settings* settings = Settings::Get()) {
        Matrix turn;
        turn.RotateY(extraAngle);
        // The position swings around the given centre, so a compass turned together with other
        // objects keeps its place among them.
        settings->compassPos = centre + (position - centre).TransformCoord(turn);
        // The sum is wrapped in radians before it is stored in degrees: 3 plus 1 radians becomes
        // about -2.283, stored as about -130.8.
        settings->compassAngle = WrapAnglePi(angle + extraAngle) * kRadiansToDegrees;
    }
    Rebuild();
}

void Compass::Scale(const Matrix&, const Vec3& centre, const Vec3& position, const Vec3& factors,
                    const Vec3& extraFactors)
{
    if (Settings* settings = Settings::Get()) {
        // The extra factors are growth beyond 1, so 0.5 means half as large again. An offset of 10
        // from the centre then becomes 15.
        const Vec3 grow(1.0f + extraFactors.x, 1.0f + extraFactors.y, 1.0f + extraFactors.z);
        const Vec3 offset = position - centre;
        settings->compassPos = centre + Vec3(offset.x * grow.x, offset.y * grow.y, offset.z * grow.z);
        // The compass has a single size, so the x factors alone decide it: a starting size of 100
        // with an extra 0.5 asks for 150, held within the allowed range.
        settings->compassSize = std::clamp(grow.x * factors.x, kMinSize, kMaxSize);
    }
    Rebuild();
}

Matrix Compass::GetTransform()
{
    // This is the matrix from the last Rebuild, so it contains the scale and ground height as well
    // as position and angle.
    ModelNode* root = model->GetRootNode();
    return root ? root->matrix : Matrix();
}

// Does nothing, because the placement is worked out from the settings and the next Rebuild would
// overwrite a matrix set here.
void Compass::SetTransform(const Matrix&) {}

// ---- Properties

void Compass::SetPropertyText(int id, const std::string& text, const PropBlob*)
{
    Settings* settings = Settings::Get();
    if (!settings)
        return;
    switch (id) {
    case kPropSize:
        // Stored as parsed; UsablePlacement limits the value when the compass is laid.
        settings->compassSize = PropertyStream::ParseFloat(text.c_str());
        break;
    case kPropAngle:
        settings->compassAngle = PropertyStream::ParseFloat(text.c_str());
        break;
    default:
        // An id that changes no setting leaves without a rebuild.
        return;
    }
    Rebuild();
}

void Compass::GetPropertyText(int id, std::string& text, PropBlob*)
{
    const Settings* settings = Settings::Get();
    if (id == kPropSize)
        text = FloatText(settings ? settings->compassSize : DefaultSize());
    else if (id == kPropAngle)
        text = FloatText(settings ? settings->compassAngle : 0.0f);
}

void Compass::GetProps(PropList& list)
{
    const Settings* settings = Settings::Get();
    AddTitleRow(list, kPropTitle, PanelMode::kObject, kNameStringId);
    MakeCompassRows(list, settings ? settings->compassSize : DefaultSize(), settings ? settings->compassAngle : 0.0f);
}
