/*
 * Keeps a rectangular picture on the terrain, described by position, angle, width and length. A
 * change of placement goes through RebuildTransform and then Rebuild, in that order, because
 * Rebuild places the corners with the transform and ends by refreshing the bounds and the picture
 * mapping. DrawOutline later hands that mapping to the terrain, which lays the picture on its
 * cells. The aspect ratio comes from the picture in SetTexture, and the callers decide whether a
 * side follows it. The panel code reads and writes the same fields as text, with both sides
 * optionally packed in a blob.
 */
#include "objects/terrain/ground/Overlay.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "app/document/SceneShell.h"
#include "app/document/objects/ObjectStringIds.h"
#include "app/document/objects/SceneHost.h"
#include "app/document/properties/Prop.h"
#include "app/document/properties/PropBlob.h"
#include "app/document/properties/PropList.h"
#include "core/base/ClassTable.h"
#include "core/io/PropertyStream.h"
#include "core/io/Resource.h"
#include "core/io/ResourceRegistry.h"
#include "core/text/PathUtils.h"
#include "core/text/StringResource.h"
#include "engine/resources/Resources.h"
#include "engine/resources/Texture.h"
#include "objects/terrain/Terrain.h"

namespace {

constexpr int kNameId = 6019;
constexpr int kOverlaysId = 6020;
constexpr int kShowInPerspId = 6021;
constexpr int kShowInLiveviewId = 6022;
constexpr int kUtilityId = 6023;
constexpr float kHalfPi = 1.5707964f;

Prop SideProp(int32_t id, float value, int captionId)
{
    // Both pairs of limits are the same two that Scale clamps to.
    return Prop::FloatNumber(id, 1, value, 2, Overlay::kMinSide, Overlay::kMaxSide, StringResourceFirstLine(captionId),
                             Overlay::kMinSide, Overlay::kMaxSide);
}

Prop CheckProp(int32_t id, bool on, int captionId)
{
    // The switch travels as 1 or 0, which SetPropertyText reads back as on for anything above 0.
    return Prop::IntWithParams(id, on ? 1 : 0, StringResourceFirstLine(captionId), Prop::kTypeCheck);
}

// The values of the panel rows: a new overlay's (the class's defaults) or an overlay's own.
struct PanelValues
{
    // These are the starting values of the panel, not of the object: a bare Overlay has sides of 0
    // and the walkthrough switch off until Init or Load fills them in.
    std::string texture = Overlay::kDefaultTexture;
    float width = 240.0f;
    float length = 240.0f;
    bool keepAspect = true;
    bool showInPersp = true;
    bool showInLiveview = true;
};

// The overlay's rows after the region's, the same in both panel modes: of the region's only the options and the
// picture in place of the material, then the sides and the switches.
void MakeOverlayRows(PropList& list, const PanelValues& values)
{
    // The region's rows must already be in the list, since this removes and replaces some of them
    // by id.
    list.RemoveIds({Region::kPropMaterialSize, Region::kPropHeight, Region::kPropEditPoints, Region::kPropSharpness,
                    Region::kPropTaper});
    // The picture row keeps the material's id, so an edit of it arrives in SetPropertyText as
    // kPropMaterial.
    list.ReplaceId(Region::kPropMaterial,
                   {Prop(Region::kPropMaterial, values.texture, Prop::kTypeTexture,
                         StringResourceFirstLine(ObjectStringIds::kPicture), "data\\overlay\\",
                         StringResourceFirstLine(kOverlaysId), static_cast<uint32_t>(ClassIds::Overlay))});
    list.Add(SideProp(Overlay::kPropWidth, values.width, ObjectStringIds::kWidth));
    list.Add(SideProp(Overlay::kPropLength, values.length, ObjectStringIds::kLength));
    list.Add(CheckProp(Overlay::kPropKeepAspect, values.keepAspect, ObjectStringIds::kScaleEvenly));
    list.Add(CheckProp(Overlay::kPropShowInPersp, values.showInPersp, kShowInPerspId));
    list.Add(CheckProp(Overlay::kPropShowInLiveview, values.showInLiveview, kShowInLiveviewId));
}

// The reciprocal of a side, 0 for a side that gives none (no infinity reaches the mapping).
float Reciprocal(float side)
{
    // A side of 240 gives about 0.00417. A side of 0 gives infinity here, which the next line
    // turns into 0.
    const float r = 1.0f / side;
    return std::isfinite(side) && std::fabs(side) >= 1e-6f && std::isfinite(r) ? r : 0.0f;
}

// A side as stored: a value that is not a number reads 0.
float Finite(float value)
{
    return std::isfinite(value) ? value : 0.0f;
}

// Takes both sides from a blob of two floats, width first. With no blob, no data or fewer than 8
// bytes it returns false and leaves both sides as they were; bytes after the first 8 are ignored.
bool ReadBlob(const PropBlob* blob, float& width, float& length)
{
    const uint8_t* data = blob ? blob->GetData() : nullptr;
    if (!data || blob->GetSize() < 2 * sizeof(float))
        return false;
    float values[2];
    std::memcpy(values, data, sizeof(values));
    width = Finite(values[0]);
    length = Finite(values[1]);
    return true;
}

// Writes the layout ReadBlob expects, so the two must change together. A caller that wants only
// the text passes null.
void WriteBlob(PropBlob* blob, float width, float length)
{
    if (!blob)
        return;
    const float values[2] = {width, length};
    blob->Set(values, sizeof(values));
}

} // namespace

Overlay::Overlay(const ObjectHandle& ownHandle) : Region(ownHandle)
{
    shape.SetDimensionLabels(true);
    // Goes through SetTexture rather than setting the name alone, so that the aspect ratio matches
    // the default picture from the start.
    SetTexture(DefaultProps().GetString(kPropMaterial, kDefaultTexture));
}

void Overlay::InitClass()
{
    InitClassDefaults<Region>(ClassIds::Overlay, DefaultProps(), kPropOverlayTitle, kNameId,
                              [](PropList& list) { MakeOverlayRows(list, PanelValues()); });
}

// ---- Object

void Overlay::Load(PropertyStream& stream)
{
    // Object's record is read here, not Region's: the outline is not stored but made again from
    // the position, the angle and the sides.
    Object::Load(stream);
    std::string texture;
    stream.ReadVector("Pos", position, Vec3(0.0f, 0.0f, 0.0f));
    stream.ReadDataName("Texture", texture, kDefaultTexture);
    uint32_t priority = 0;
    stream.ReadUInt("RenderPriority", priority, 0);
    stream.ReadFloat("Width", width, 0.0f);
    stream.ReadFloat("Length", length, 0.0f);
    stream.ReadFloat("Angle", angle, 0.0f);
    // One variable serves all three switches, and each read passes its own default of 0, so a
    // switch that is absent from the file reads as off.
    int32_t flag = 0;
    stream.ReadInt("Aspect", flag, 0);
    keepAspect = flag != 0;
    stream.ReadInt("Persp", flag, 0);
    showInPersp = flag != 0;
    stream.ReadInt("Liveview", flag, 0);
    showInLiveview = flag != 0;
    // Numbers that are not finite would reach the outline, the bounds and the mapping.
    if (!std::isfinite(position.x) || !std::isfinite(position.y) || !std::isfinite(position.z))
        position = Vec3(0.0f, 0.0f, 0.0f);
    width = Finite(width);
    length = Finite(length);
    angle = Finite(angle);
    renderPriority = InBand(priority);
    // The stored length stands, whatever the aspect rule says.
    SetTexture(texture);
    // The transform has to exist before Rebuild, which places the corners with it.
    RebuildTransform();
    Rebuild(kRebuildChange);
}

void Overlay::Save(PropertyStream& stream)
{
    // The keys and types below must stay in step with Load. The aspect ratio is not written,
    // because SetTexture works it out from the picture.
    Object::Save(stream);
    stream.WriteVector("Pos", position);
    stream.WriteString("Texture", groundTextureName);
    stream.WriteUInt("RenderPriority", renderPriority);
    stream.WriteFloat("Width", width);
    stream.WriteFloat("Length", length);
    stream.WriteFloat("Angle", angle);
    stream.WriteInt("Aspect", keepAspect ? 1 : 0);
    stream.WriteInt("Persp", showInPersp ? 1 : 0);
    stream.WriteInt("Liveview", showInLiveview ? 1 : 0);
}

bool Overlay::ShownHere() const
{
    // Picking and the screen rectangle are off during the walkthrough even when the picture shows
    // there; DrawOutline makes its own test for that case.
    if (SceneHost::Get().IsWalkthroughRunning())
        return false;
    return showInPersp || SceneShell::Get().IsViewTopDown();
}

void Overlay::HitTest(RayQuery& query)
{
    if (ShownHere())
        Region::HitTest(query);
}

bool Overlay::ReadyForSharedGroundProbes()
{
    // A class derived from Overlay answers false here until it overrides this itself.
    return IsExactly<Overlay>();
}

bool Overlay::GetScreenRect(ScreenRect& rect)
{
    return ShownHere() && Region::GetScreenRect(rect);
}

// The displacement is added to the start position, not the current one, so repeated calls during
// one drag do not add up. The start matrix is not needed, as the transform is made from position
// and angle.
void Overlay::Move(const Matrix&, const Vec3& startPosition, const Vec3& displacement)
{
    position = startPosition + displacement;
    RebuildTransform();
    Rebuild(kRebuildChange);
}

void Overlay::Rotate(const Matrix&, const Vec3& centre, const Vec3& startPosition, float startAngle, float deltaAngle)
{
    Matrix turn;
    turn.TranslateXYZ(-centre.x, -centre.y, -centre.z);
    Matrix spin;
    spin.RotateY(deltaAngle);
    Matrix back;
    back.TranslateXYZ(centre.x, centre.y, centre.z);
    // The product applies left to right: centre to the origin, spin, then back. With the centre at
    // x 100 and the start at x 200, a half turn brings the position to x 0, and the angle grows by
    // the same half turn.
    position = startPosition.TransformCoord(turn * spin * back);
    angle = startAngle + deltaAngle;
    RebuildTransform();
    Rebuild(kRebuildChange);
}

void Overlay::Scale(const Matrix&, const Vec3& centre, const Vec3& startPosition, const Vec3& startSize,
                    const Vec3& delta)
{
    // The delta is the change as a fraction: with a centre at 0, a start at 100 and a delta of
    // 0.5, the position becomes 150.
    position = Vec3(centre.x + (startPosition.x - centre.x) * (1.0f + delta.x),
                    centre.y + (startPosition.y - centre.y) * (1.0f + delta.y),
                    centre.z + (startPosition.z - centre.z) * (1.0f + delta.z));
    // A width of 240 with a delta of 0.5 becomes 360; a delta of -1 gives 0, which is raised to
    // 60. Finite comes first because clamp would let a NaN through.
    width = std::clamp(Finite((delta.x + 1.0f) * startSize.x), kMinSide, kMaxSide);
    length = std::clamp(Finite((delta.z + 1.0f) * startSize.z), kMinSide, kMaxSide);
    RebuildTransform();
    Rebuild(kRebuildChange);
}

// Does nothing, because the transform is derived: RebuildTransform would overwrite any matrix set
// here from position and angle.
void Overlay::SetTransform(const Matrix&) {}

void Overlay::SetPropertyText(int id, const std::string& text, const PropBlob* blob)
{
    // Read before the switch, so a blob sets both sides first and the aspect rule is then skipped,
    // keeping the pair exactly as given. For other ids the blob is left to Region.
    const bool blobSides = (id == kPropMaterial || id == kPropWidth || id == kPropLength || id == kPropKeepAspect) &&
                           ReadBlob(blob, width, length);
    float value = 0.0f;
    switch (id) {
    case kPropMaterial:
        SetTexture(text);
        if (!blobSides && keepAspect)
            length = width / aspectRatio;
        // With neither a blob nor the aspect rule the sides have not changed, so the outline and
        // the mapping still fit.
        if (blobSides || keepAspect)
            Rebuild(kRebuildChange);
        return;
    case kPropWidth:
        // Text that does not parse leaves the width alone. With an aspect ratio of 2, a typed
        // width of 240 makes the length 120.
        if (ParseFloat(text, value))
            width = value;
        if (!blobSides && keepAspect)
            length = width / aspectRatio;
        Rebuild(kRebuildChange);
        return;
    case kPropLength:
        if (ParseFloat(text, value))
            length = value;
        // Here the length leads: with a ratio of 2, a length of 120 makes the width 240.
        if (!blobSides && keepAspect)
            width = length * aspectRatio;
        Rebuild(kRebuildChange);
        return;
    case kPropKeepAspect:
        keepAspect = std::atoi(text.c_str()) > 0;
        // Switching the rule on adjusts the length to the width at once; switching it off leaves
        // both sides as they are.
        if (!blobSides && keepAspect)
            length = width / aspectRatio;
        Rebuild(kRebuildChange);
        return;
    case kPropShowInPersp:
        // The view switches are looked up when drawing and picking, so no geometry needs
        // rebuilding.
        showInPersp = std::atoi(text.c_str()) > 0;
        return;
    case kPropShowInLiveview:
        showInLiveview = std::atoi(text.c_str()) > 0;
        return;
    default:
        Region::SetPropertyText(id, text, blob);
        return;
    }
}

void Overlay::GetPropertyText(int id, std::string& text, PropBlob* blob)
{
    switch (id) {
    case kPropMaterial:
        text = groundTextureName;
        // A change of picture or of the aspect rule can alter a side, so these two ids also hand
        // out both sides for SetPropertyText to put back.
        WriteBlob(blob, width, length);
        return;
    case kPropWidth:
        text = Prop::FormatFloat(width);
        return;
    case kPropLength:
        text = Prop::FormatFloat(length);
        return;
    case kPropKeepAspect:
        text = std::to_string(keepAspect ? 1 : 0);
        WriteBlob(blob, width, length);
        return;
    case kPropShowInPersp:
        text = std::to_string(showInPersp ? 1 : 0);
        return;
    case kPropShowInLiveview:
        text = std::to_string(showInLiveview ? 1 : 0);
        return;
    default:
        Region::GetPropertyText(id, text, blob);
        return;
    }
}

void Overlay::GetProps(PropList& list)
{
    AddTitleRow(list, kPropOverlayTitle, PanelMode::kObject, kNameId);
    Region::GetProps(list);
    // The values are matched to PanelValues by position, so this order must follow its fields.
    MakeOverlayRows(list, {groundTextureName, width, length, keepAspect, showInPersp, showInLiveview});
}

void Overlay::AddToMaterialList()
{
    // Listed as a quantity of one under its type and picture name, whatever its size.
    const std::string item = StringResourceFirstLine(kNameId) + " (" + FileTitle(groundTextureName) + ")";
    SceneHost::Get().AddMaterialItem(StringResourceFirstLine(kUtilityId), item, 1.0f, 0);
}

// ---- Region

void Overlay::Rebuild(int)
{
    SetDirty();
    // Half sides around a local origin: 240 by 120 gives corners at x -120 and 120 and z -60 and
    // 60.
    const float w = width * 0.5f, l = length * 0.5f;
    const Vec3List corners{Vec3(-w, 0.0f, -l), Vec3(-w, 0.0f, l), Vec3(w, 0.0f, l), Vec3(w, 0.0f, -l)};
    shape.SetPoints(transform, corners, std::vector<float>(4, 1.0f), true, nullptr);
    shape.Rebuild(1, 0.0f, -1);
    UpdateBounds();
    NoteBoundsChanged();
}

void Overlay::UpdateBounds()
{
    Region::UpdateBounds();
    Matrix mapping = transform;
    // If the transform cannot be inverted, the mapping falls back to identity instead of using a
    // failed result.
    if (!mapping.TryInvert())
        mapping = Matrix::Identity();
    Matrix scale;
    // World points become local, then fractions of the sides, then are tilted from the ground into
    // the picture plane and shifted by a half. For a width of 240, local x -120 becomes -0.5 and
    // then 0, and x 120 becomes 1. A reciprocal of 0 puts every point at 0.5 along that side.
    scale.SetDiagonal(Reciprocal(width), 1.0f, -Reciprocal(length));
    Matrix tilt;
    tilt.RotateX(kHalfPi);
    Matrix flip;
    flip.SetDiagonal(1.0f, -1.0f, 1.0f);
    Matrix centre;
    centre.TranslateXYZ(0.5f, 0.5f, 0.0f);
    materialMapping = mapping * scale * tilt * flip * centre;
}

bool Overlay::DrawOutline(DrawContext& context)
{
    const bool walkthrough = SceneHost::Get().IsWalkthroughRunning();
    bool drawn = false;
    const bool shown = walkthrough ? showInLiveview : (showInPersp || SceneShell::Get().IsViewTopDown());
    // A minimum above the maximum marks empty bounds, with no ground to cover.
    if (shown && bounds.min.x <= bounds.max.x)
        if (Terrain* terrain = SceneTerrain()) {
            terrain->DrawOverlayLayer(context, bounds, GetGroundTexture(), materialMapping);
            drawn = true;
        }
    // The outline does not depend on the view switches: a selected overlay still shows its edge
    // where its picture is hidden.
    if (HasNoParent() && !walkthrough) {
        if (IsSelected()) {
            shape.Draw(context, false, true, 0xFFFFFFFFu);
            drawn = true;
        } else if (HasFlag(kFlagHighlighted)) {
            shape.Draw(context, false, false, 0xFFA0A0A0u);
            drawn = true;
        }
    }
    return drawn;
}

// ---- Picture and creation

void Overlay::SetTexture(const std::string& name)
{
    SetGroundTexture(name);
    // Stays 1 when there is no texture, so dividing by it is still valid.
    aspectRatio = 1.0f;
    Texture* texture = GetGroundTexture();
    if (!texture)
        return;
    uint32_t w = 0, h = 0;
    texture->GetImageSize(&w, &h);
    // Avoids a division by zero. A picture of 512 by 256 gives a ratio of 2.
    if (h == 0)
        h = 1;
    const float ratio = static_cast<float>(w) / static_cast<float>(h);
    // A picture without a width would make every length infinite.
    aspectRatio = ratio > 0.0f && std::isfinite(ratio) ? ratio : 1.0f;
}

void Overlay::Init(const std::string& texture, const Vec3& where, float w, float l, bool keep, bool persp, bool live,
                   float turn)
{
    position = where;
    width = Finite(w);
    length = Finite(l);
    keepAspect = keep;
    showInPersp = persp;
    showInLiveview = live;
    angle = Finite(turn);
    RaiseRenderPriority();
    SetTexture(texture);
    // Must follow SetTexture, which sets the ratio. With the rule on, the length passed in is
    // replaced.
    if (keepAspect)
        length = width / aspectRatio;
    RebuildTransform();
    Rebuild(kRebuildChange);
}

void Overlay::RebuildTransform()
{
    transform = Matrix::Identity();
    transform.RotateY(angle);
    // Set last, so that the angle turns the rectangle about its own position rather than about the
    // world origin.
    transform.SetTranslation(position);
}
