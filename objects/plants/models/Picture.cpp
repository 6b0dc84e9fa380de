/*
 * Places a flat image in the scene, either at a fixed angle or turning about the vertical to
 * follow the view. Init, Load, Scale and the property setters store plain values and end in
 * Rebuild, which derives the billboard's matrix, the outline, the footprint and the box from them.
 * Drawing and picking only read those results, so a changed value has no effect on them until
 * Rebuild has run. Seen from above, a picture that is almost upright would be a mere line, so its
 * footprint is drawn and picked instead. The model is made at first need by Billboard, and
 * applying a texture can change the height when the proportions are kept.
 */
#include "objects/plants/models/Picture.h"

#include <climits>
#include <cmath>
#include <cstring>
#include <memory>
#include <numbers>

#include "app/base/App.h"
#include "app/document/SceneQueries.h"
#include "app/document/SceneShell.h"
#include "app/document/objects/ObjectStringIds.h"
#include "app/document/objects/SceneHost.h"
#include "app/document/properties/Prop.h"
#include "app/document/properties/PropBlob.h"
#include "app/document/properties/PropList.h"
#include "core/geometry/GeometricQueries.h"
#include "core/io/PropertyStream.h"
#include "core/math/Vec3List.h"
#include "core/text/PathUtils.h"
#include "core/text/StringResource.h"
#include "engine/device/Device.h"
#include "engine/draw/LineDrawing.h"
#include "engine/mesh/Mesh.h"
#include "engine/model/Model.h"
#include "engine/model/ModelNode.h"
#include "engine/render/DrawContext.h"
#include "engine/resources/Material.h"
#include "engine/resources/Resources.h"
#include "engine/resources/Texture.h"
#include "objects/plants/models/Accessory.h"

namespace {

constexpr float kRadians = std::numbers::pi_v<float> / 180.0f;
constexpr int kNameStringId = 1635;
constexpr int kMaterialNameStringId = 1172;
constexpr int kPicturesStringId = 1519;
constexpr int kTiltStringId = 1794;
constexpr int kFacingStringId = 1748;

// The values of the panel rows: a new picture's (the class's defaults) or a picture's own.
struct PanelValues
{
    // The order of these fields matters: GetProps fills them by position in a braced list.
    std::string texture = Picture::kDefaultTexture;
    float width = 36.0f;
    float height = 36.0f;
    float elevation = 0.0f;
    float tilt = 0.0f;
    bool aspect = true;
    bool facing = true;
};

// The rows after the title. The add panel captions the picture's height "Height", the edit panel "Length".
void MakePictureRows(PropList& list, Object::PanelMode mode, const PanelValues& values)
{
    using namespace ObjectStringIds;
    list.Add(Object::OptionsRow(Picture::kPropOptions));
    list.Add(Prop(Picture::kPropTexture, values.texture, Prop::kTypeTexture, StringResourceFirstLine(kPicture),
                  "data\\picture\\", StringResourceFirstLine(kPicturesStringId),
                  static_cast<uint32_t>(ClassIds::Picture)));
    list.Add(Prop::FloatNumber(Picture::kPropWidth, 1, values.width, 0, 6.0f, 5952.0f, StringResourceFirstLine(kWidth),
                               12.0f, 1200.0f));
    list.Add(Prop::FloatNumber(Picture::kPropHeight, 1, values.height, 0, 6.0f, 5952.0f,
                               StringResourceFirstLine(mode == Object::PanelMode::kTool ? kHeight : kLength), 12.0f,
                               1200.0f));
    list.Add(Prop::FloatNumber(Picture::kPropElevation, 1, values.elevation, 0, -1200.0f, 1200.0f,
                               StringResourceFirstLine(kElevation), 0.0f, 600.0f));
    list.Add(
        Prop::FloatNumber(Picture::kPropTilt, 2, values.tilt, 0, 0.0f, 89.0f, StringResourceFirstLine(kTiltStringId)));
    list.Add(Prop::IntWithParams(Picture::kPropAspect, values.aspect ? 1 : 0, StringResourceFirstLine(kScaleEvenly),
                                 Prop::kTypeCheck));
    list.Add(Prop::IntWithParams(Picture::kPropFacing, values.facing ? 1 : 0, StringResourceFirstLine(kFacingStringId),
                                 Prop::kTypeCheck));
}

// The unit rectangle x -0.5..0.5, y 0..1 at z 0, twice: facing -z and facing +z, each showing the image upright and
// unmirrored.
Mesh* BillboardMesh(const Material& material)
{
    const Vec3 normal(0, 0, -1);
    // Two quads on the same corners. The second has u mirrored, so the image reads the right way
    // round from behind as well; v is 1 at the bottom and 0 at the top.
    const MeshVertex vertices[8] = {
        {Vec3(-0.5f, 0, 0), normal, 0.0f, 1.0f}, {Vec3(-0.5f, 1, 0), normal, 0.0f, 0.0f},
        {Vec3(0.5f, 1, 0), normal, 1.0f, 0.0f},  {Vec3(0.5f, 0, 0), normal, 1.0f, 1.0f},
        {Vec3(-0.5f, 0, 0), normal, 1.0f, 1.0f}, {Vec3(-0.5f, 1, 0), normal, 1.0f, 0.0f},
        {Vec3(0.5f, 1, 0), normal, 0.0f, 0.0f},  {Vec3(0.5f, 0, 0), normal, 0.0f, 1.0f},
    };
    // The second quad runs its corners the other way round (4, 6, 5 against 0, 1, 2), which makes
    // it face the opposite side.
    const uint16_t indices[12] = {0, 1, 2, 0, 2, 3, 4, 6, 5, 4, 7, 6};
    return new Mesh(vertices, indices, 0, 8, 12, material, false);
}

PropBlob SizeBlob(float width, float height)
{
    // Width first, then height, eight bytes in all; SizeOfBlob reads them back in the same order.
    const float floats[2] = {width, height};
    return PropBlob(floats, sizeof floats);
}

bool SizeOfBlob(const PropBlob* blob, float& width, float& height)
{
    // A missing blob or one of another size is refused, and width and height then keep their
    // values.
    const uint8_t* data = blob && blob->GetSize() == 8 ? blob->GetData() : nullptr;
    if (!data)
        return false;
    float floats[2];
    // Copied rather than cast, since the bytes need not be aligned for a float.
    std::memcpy(floats, data, sizeof floats);
    width = floats[0];
    height = floats[1];
    return true;
}

} // namespace

Picture::Picture(const ObjectHandle& ownHandle) : PlacedObject(ownHandle, AngleForm::kRadians)
{
    SetFlag(kFlagReceivesLightmaps | kFlagCastsShadows, false);
    // Only the path is set here; the texture and the model wait for Billboard or SetTexture.
    texturePath = DefaultProps().GetString(kPropTexture, kDefaultTexture);
}

Model& Picture::Billboard()
{
    if (!model) {
        // The running number sets this model's name apart from that of other pictures, each of
        // which needs its own transform and material.
        const std::string name = "Picture" + std::to_string(Resources::Get().NextGeneratedNameNumber());
        AssignResource(model, Resources::CreateModel(name));
        auto root = std::make_unique<ModelNode>(name, model);
        // The material has no texture yet; ApplyTexture replaces it as soon as the root node is in
        // place.
        root->AddMesh(
            BillboardMesh(Material(Color4(1, 1, 1, 1), static_cast<::Texture*>(nullptr), kRenderModeBillboard, 0, 0)));
        model->SetRootNode(std::move(root));
        model->SetSortMode(0);
        // The model is already assigned at this point, which ApplyTexture needs because it uses
        // the member directly.
        ApplyTexture();
    }
    return *model;
}

Picture::~Picture()
{
    // Assigning null through the same helper that took the resources lets go of them.
    AssignResource(texture, static_cast<Texture*>(nullptr));
    AssignResource(model, static_cast<Model*>(nullptr));
}

Object* Picture::MakeForTestRow(const std::string& file, const Vec3& position)
{
    auto* picture = CreateObjectOf<Picture>(ClassIds::Picture);
    // Angle, elevation and tilt are 0 and facing is off, so the picture does not turn with the
    // view. The proportions are kept, so the height of 36 gives way to the one that fits the
    // image.
    if (picture)
        picture->Init(file, position, 36.0f, 36.0f, 0.0f, 0.0f, true, false, 0.0f);
    return picture;
}

void Picture::InitClass()
{
    // The defaults come from an untouched PanelValues and the tool mode, so the add panel and the
    // class start from the same numbers.
    InitClassDefaults<Object>(ClassIds::Picture, DefaultProps(), kPropTitle, kNameStringId,
                              [](PropList& list) { MakePictureRows(list, PanelMode::kTool, PanelValues()); });
}

void Picture::Init(const std::string& path, const Vec3& pos, float newWidth, float newHeight, float newAngle,
                   float newElevation, bool keepAspect, bool face, float newTilt)
{
    position = pos;
    width = newWidth;
    height = newHeight;
    angle = newAngle;
    elevation = newElevation;
    aspect = keepAspect;
    facing = face;
    tilt = newTilt;
    // Comes after width and aspect are stored, because ApplyTexture works out the height from
    // them, and before Rebuild, which scales the model by that height.
    SetTexture(path);
    Rebuild();
}

std::string Picture::GetTextureName() const
{
    // The name of the loaded texture goes before the path that was asked for; the path serves
    // while no texture is held.
    return texture ? texture->GetName() : texturePath;
}

void Picture::SetTexture(const std::string& path)
{
    texturePath = path;
    // Either branch applies the texture once: a model made by Billboard gets it on creation.
    if (model)
        ApplyTexture();
    else
        Billboard();
}

void Picture::ApplyTexture()
{
    AssignResource(texture, Resources::GetTexture(texturePath));
    const Material material(Color4(1, 1, 1, 1), texture, kRenderModeBillboard, 0, 0);
    model->SetMaterial(material);
    // With no texture at all the size stays 1 by 1, which makes the picture square when the
    // proportions are kept.
    uint32_t imageWidth = 1;
    uint32_t imageHeight = 1;
    if (texture)
        texture->GetImageSize(&imageWidth, &imageHeight);
    // A missing picture gives the default one, so the size is never 0 here; guard anyway.
    textureAspect =
        static_cast<float>(imageWidth == 0 ? 1 : imageWidth) / static_cast<float>(imageHeight == 0 ? 1 : imageHeight);
    // An image of 200 by 100 has an aspect of 2, so a width of 36 gives a height of 18 and
    // overrides the height set before.
    if (aspect)
        height = width / textureAspect;
}

Vec3 Picture::ViewDirection()
{
    CurrentViewState view;
    Vec3 d(0, 0, 1);
    // The third column of a Direct3D view matrix is the camera's forward axis in world space. Its
    // y is dropped so that the picture turns about the vertical and does not lean with the camera.
    if (GetCurrentViewState(view))
        d = Vec3(view.view._13, 0.0f, view.view._33);
    // A camera looking straight down or up leaves almost nothing in x and z, so a fixed direction
    // stands in for it.
    if (d.x * d.x + d.z * d.z < 1e-12f)
        d = Vec3(0, 0, 1);
    return d;
}

bool Picture::ShowsFootprint() const
{
    // Within one degree of upright the picture is seen edge-on from above.
    return tilt <= 1.0f && SceneShell::Get().IsViewTopDown();
}

void Picture::Rebuild()
{
    SetDirty();
    // Only objects that an accessory can stand on count as ground for the picture.
    const RayQuery::Filter filter = [](const RayQuery&, Control* object) {
        return Accessory::CanStandOnFilter(object);
    };
    const float ground = GroundHeightAt(position, nullptr, nullptr, nullptr, this, 3, nullptr, 0, 0, filter);
    // The height comes from the ground below and the elevation; position.y is not used as the
    // height of the bottom edge.
    const Vec3 p(position.x, ground + elevation, position.z);

    Matrix world;
    // The order counts. Scaling comes first, then the tilt about the bottom edge, which lies at y
    // 0, then the turn, and the move comes last. Upright at angle 0, with a width of 48, a height
    // of 36, ground at 10 and an elevation of 5, the picture spans y 15 to 51 and 24 units to each
    // side.
    world.ScaleXYZ(width, height, 1.0f);
    // Tilt is held in degrees and converted here, while the angle is in radians already.
    world.RotateX(tilt * kRadians);
    if (facing) {
        // Kept so that Update can tell whether the view has turned since this build.
        facedDirection = ViewDirection();
        Matrix turn;
        Matrix::SetFacing(turn, Vec3(), facedDirection, Vec3(0, 1, 0));
        world *= turn;
    } else {
        world.RotateY(angle);
    }
    world.Translate(p);
    // Has to be set before the model's box is read further down, or the box would belong to the
    // former place.
    Billboard().GetRootNode()->SetTransform(world);

    // The corners of the unit rectangle go through the same matrix as the mesh, so the outline
    // fits the drawn picture.
    const Vec3 frameCorners[4] = {{-0.5f, 1, 0}, {0.5f, 1, 0}, {0.5f, 0, 0}, {-0.5f, 0, 0}};
    for (int i = 0; i < 4; ++i) {
        frame[static_cast<size_t>(i)] = frameCorners[i];
        world.TransformPoints(&frame[static_cast<size_t>(i)], 1);
    }
    Matrix flat;
    // The footprint is as wide as the picture but lies at y 0, without elevation or tilt. A
    // picture that follows the view keeps it along the x axis.
    flat.ScaleXYZ(width, 1.0f, 1.0f);
    if (!facing)
        flat.RotateY(angle);
    flat.Translate(Vec3(p.x, 0.0f, p.z));
    const float half = kFootprintDepth * 0.5f;
    const Vec3 footCorners[4] = {{-0.5f, 0, half}, {0.5f, 0, half}, {0.5f, 0, -half}, {-0.5f, 0, -half}};
    for (int i = 0; i < 4; ++i) {
        footprint[static_cast<size_t>(i)] = footCorners[i];
        flat.TransformPoints(&footprint[static_cast<size_t>(i)], 1);
    }
    // The footprint joins the box: seen from above it is what is picked, and the view may change at any time.
    bounds = Billboard().GetBounds();
    for (const Vec3& corner : footprint)
        bounds.Extend(corner);
    // Comes last, so that whoever is told finds the finished box.
    NoteBoundsChanged();
}

void Picture::Update()
{
    // New terrain can change the ground height under the picture, so even one with a fixed angle
    // is built again.
    if (SceneHost::Get().IsTerrainChanged()) {
        Rebuild();
    } else if (facing) {
        // Only a real turn is told: every told box change rebuilds the pick indexes.
        const Vec3 d = ViewDirection();
        // An exact comparison is enough, since an unchanged view gives the very same numbers.
        if (d.x != facedDirection.x || d.z != facedDirection.z)
            Rebuild();
    }
    Object::Update();
}

void Picture::Draw(DrawContext& context)
{
    const bool topDown = SceneShell::Get().IsViewTopDown();
    // From above, an upright picture is left out here and only its footprint is drawn.
    if (!topDown || tilt > 1.0f)
        Billboard().Draw(context);
    // Outlines are editing aids and stay out of the walkthrough.
    if (SceneHost::Get().IsWalkthroughRunning())
        return;
    // Selection goes before highlighting. The dark grey is seen on footprints only, since the
    // frame further down needs one of the two states.
    const uint32_t color = IsSelected() ? 0xFFFFFFFFu : HasFlag(kFlagHighlighted) ? 0xFFA0A0A0u : 0xFF404040u;
    if (topDown && tilt <= 1.0f) {
        // The first corner is repeated to close the strip.
        const Vec3 closed[5] = {footprint[0], footprint[1], footprint[2], footprint[3], footprint[0]};
        // The corners are in world space already, so an identity matrix replaces the current
        // transform while the line is drawn.
        context.PushTransform(Matrix(), true);
        DrawLineStrip3D(closed, 5, color, RenderModeLine3D);
        // A picture with a parent gets no frame of its own.
        context.PopTransform();
    } else if ((IsSelected() || HasFlag(kFlagHighlighted)) && GetParent().IsNull()) {
        const Vec3 closed[5] = {frame[0], frame[1], frame[2], frame[3], frame[0]};
        context.PushTransform(Matrix(), true);
        DrawLineStrip3D(closed, 5, color, RenderModeLine3D);
        context.PopTransform();
    }
}

void Picture::HitTest(RayQuery& query)
{
    if (query.purpose != RayQuery::kPurposeSelection || !query.Accepts(this))
        return;
    if (ShowsFootprint()) {
        const float dy = query.end.y - query.start.y;
        // A level segment never crosses the ground plane, and the division below would fail.
        if (std::fabs(dy) < 1e-12f)
            return;
        // The crossing with y 0, where the footprint lies: from height 100 to -100 it is -100 /
        // -200 = 0.5. Outside 0 to 1 the segment ends before the plane or starts beyond it.
        const float t = -query.start.y / dy;
        if (t < 0.0f || t > 1.0f)
            return;
        const Vec3 point = query.start + (query.end - query.start) * t;
        const Vec3List outline{footprint[0], footprint[1], footprint[2], footprint[3]};
        if (PointInPolygon(outline, Vec2(point.x, point.z)))
            query.RecordHit(this, point, Vec3(0, 1, 0), (point - query.start).Length(), -1, 0);
        // The billboard is not tried in this view, as it is not drawn there either.
        return;
    }
    // The distance is remembered because only a drop in it shows that this billboard gave the
    // nearest hit so far; at an equal distance the earlier object stays.
    const float before = query.hitDistance;
    Billboard().HitTest(query, false);
    if (query.hitDistance < before)
        query.SetCurrentObject(this);
}

// Only picks see pictures.
bool Picture::ReadyForSharedGroundProbes()
{
    // A derived class answers false, since its own HitTest might respond to ground probes.
    return IsExactly<Picture>();
}

bool Picture::GetScreenRect(ScreenRect& rect)
{
    // Starts inside out, with the minimum above the maximum, so that the first point taken in sets
    // all four sides.
    rect = ScreenRect{INT_MAX, INT_MAX, -INT_MAX, -INT_MAX};
    return Billboard().GetScreenRect(rect, nullptr);
}

const Box& Picture::GetBounds()
{
    return bounds;
}

void Picture::Scale(const Matrix&, const Vec3& centre, const Vec3& pos, const Vec3& factors, const Vec3& extraFactors)
{
    // The place moves relative to the centre: an offset of 10 with an extra factor of 0.5 becomes
    // 15.
    const Vec3 offset = pos - centre;
    position = centre + Vec3(offset.x * (1.0f + extraFactors.x), offset.y * (1.0f + extraFactors.y),
                             offset.z * (1.0f + extraFactors.z));
    // The old size does not enter: factors.x of 40 with an extra factor of 0.5 gives a width of
    // 60. The height is taken from the z factors, and the stored proportions are not applied here.
    width = (1.0f + extraFactors.x) * factors.x;
    height = (1.0f + extraFactors.z) * factors.z;
    Rebuild();
}

Matrix Picture::GetTransform()
{
    // The matrix of the last Rebuild, with scale, tilt and turn included.
    return Billboard().GetRootNode()->matrix;
}

void Picture::Load(PropertyStream& stream)
{
    Object::Load(stream);
    std::string path;
    stream.ReadDataName("Texture", path, kDefaultTexture);
    Vec3 pos;
    stream.ReadVector("Pos", pos, Vec3());
    // Everything is read into locals and handed to Init in one go, so the model is built once,
    // from a full set of values.
    float newWidth = 0, newHeight = 0, newAngle = 0, newElevation = 0, newTilt = 0;
    stream.ReadFloat("Width", newWidth, 0.0f);
    stream.ReadFloat("Height", newHeight, 0.0f);
    stream.ReadFloat("Angle", newAngle, 0.0f);
    stream.ReadFloat("Elevation", newElevation, 0.0f);
    bool keepAspect = false, face = false;
    stream.ReadBool("Aspect", keepAspect, false);
    stream.ReadBool("Facing", face, false);
    stream.ReadFloat("Tilt", newTilt, 0.0f);
    // When the proportions are kept, Init replaces the height read here with the one that fits the
    // image.
    Init(path, pos, newWidth, newHeight, newAngle, newElevation, keepAspect, face, newTilt);
}

void Picture::Save(PropertyStream& stream)
{
    Object::Save(stream);
    // The names have to match those in Load, which falls back to its defaults for a name it does
    // not find.
    stream.WriteString("Texture", GetTextureName());
    stream.WriteVector("Pos", position);
    stream.WriteFloat("Width", width);
    stream.WriteFloat("Height", height);
    stream.WriteFloat("Angle", angle);
    stream.WriteFloat("Elevation", elevation);
    stream.WriteInt("Aspect", aspect ? 1 : 0);
    stream.WriteInt("Facing", facing ? 1 : 0);
    stream.WriteFloat("Tilt", tilt);
}

void Picture::SetPropertyText(int id, const std::string& text, const PropBlob* blob)
{
    const float value = PropertyStream::ParseFloat(text.c_str());
    const int32_t number = PropertyStream::ParseInt(text.c_str());
    bool fromBlob = false;
    // These four can change the size, so a blob with them brings back both sides first. The case
    // below then sets its own value on top.
    if (id == kPropTexture || id == kPropWidth || id == kPropHeight || id == kPropAspect)
        fromBlob = SizeOfBlob(blob, width, height);
    switch (id) {
    case kPropTexture:
        SetTexture(text);
        break;
    case kPropWidth:
        width = value;
        // With a size from the blob the other side is left as it was stored; otherwise it follows.
        // At an aspect of 2 a width of 60 gives a height of 30.
        if (!fromBlob && aspect)
            height = width / textureAspect;
        break;
    case kPropHeight:
        height = value;
        if (!fromBlob && aspect)
            width = height * textureAspect;
        break;
    case kPropElevation:
        elevation = value;
        break;
    case kPropTilt:
        tilt = value;
        break;
    case kPropAspect:
        aspect = number > 0;
        // Switching the proportions on keeps the width and fits the height to it.
        if (!fromBlob && aspect)
            height = width / textureAspect;
        break;
    case kPropFacing:
        facing = number > 0;
        break;
    default:
        // An unknown id changes nothing, so the rebuild is skipped.
        return;
    }
    Rebuild();
}

void Picture::GetPropertyText(int id, std::string& text, PropBlob* blob)
{
    switch (id) {
    case kPropTexture:
        text = GetTextureName();
        break;
    case kPropWidth:
        text = Prop::FormatFloat(width);
        break;
    case kPropHeight:
        text = Prop::FormatFloat(height);
        break;
    case kPropElevation:
        text = Prop::FormatFloat(elevation);
        // Returns instead of breaking, because elevation, tilt and facing do not touch the size
        // and need no blob.
        return;
    case kPropTilt:
        text = Prop::FormatFloat(tilt);
        return;
    case kPropAspect:
        text = Prop::IntValueText(aspect ? 1 : 0);
        break;
    case kPropFacing:
        text = Prop::IntValueText(facing ? 1 : 0);
        return;
    default:
        return;
    }
    // The counterpart of the blob read in SetPropertyText: both sides travel with any value that
    // can alter them.
    if (blob)
        *blob = SizeBlob(width, height);
}

void Picture::GetProps(PropList& list)
{
    AddTitleRow(list, kPropTitle, PanelMode::kObject, kNameStringId);
    // The braces follow the field order of PanelValues; the object mode captions the height as a
    // length.
    MakePictureRows(list, PanelMode::kObject, {GetTextureName(), width, height, elevation, tilt, aspect, facing});
}

void Picture::AddToMaterialList()
{
    SceneHost::Get().AddMaterialItem(
        StringResourceFirstLine(ObjectStringIds::kBuilding),
        StringResourceFirstLine(kMaterialNameStringId) + " (" + FileTitle(GetTextureName()) + ")", 1.0f, 0);
}
