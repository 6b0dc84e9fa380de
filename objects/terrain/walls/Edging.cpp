/*
 * Turns an outline of points into a band of triangles standing on the walkable ground, and
 * connects it to the property panel, the scene and the file record. Rebuild is the main path: it
 * first lays the shape on the ground, then BuildMesh reads the shape's points, sharpness and two
 * channels and fills the model. Init ends in Rebuild, and so does Load unless the scene is still
 * opening. Draw calls BuildMesh alone when a texture arrives late, because the outline has not
 * moved then. Drawing, bounds and picking all work from the model, so they show the last build.
 */
#include "objects/terrain/walls/Edging.h"

#include <algorithm>
#include <cmath>

#include "app/document/objects/ObjectStringIds.h"
#include "app/document/objects/SceneHost.h"
#include "app/document/properties/Prop.h"
#include "app/document/properties/PropList.h"
#include "core/base/ClassTable.h"
#include "core/geometry/GeometricQueries.h"
#include "core/geometry/GroundHeightHost.h"
#include "core/geometry/SplineCurves.h"
#include "core/io/PropertyStream.h"
#include "core/text/StringResource.h"
#include "engine/model/Model.h"
#include "engine/model/ModelNode.h"
#include "engine/render/DrawContext.h"
#include "engine/resources/Material.h"
#include "engine/resources/Texture.h"
#include "objects/terrain/Terrain.h"
#include "objects/terrain/walls/RetWallGeometry.h"

using namespace WallGeometry;

namespace {

std::string Text(int id)
{
    return StringResourceFirstLine(id);
}

// The values of the panel rows: a new edging's (the class's defaults) or an edging's own.
struct PanelValues
{
    // GetProps fills this struct by position, so a field added or moved here must be matched in
    // its brace list.
    std::string texture = Edging::kDefaultTexture;
    bool closed = false;
    // Width 2 and height 6 are also the last two values of kChannels and the padding values in
    // BuildMesh. Change them together, or a new edging and a record without channels come out
    // different.
    float width = 2.0f;
    float height = 6.0f;
    float sharpness = 0.0f;
};

// The rows after the title; the edit panel also shows whether the outline is closed.
void MakeEdgingRows(PropList& list, Object::PanelMode mode, const PanelValues& values)
{
    using namespace ObjectStringIds;
    list.Add(Object::OptionsRow(Edging::kPropOptions));
    list.Add(Prop(Edging::kPropTexture, values.texture, Prop::kTypeTexture, Text(kMaterial), "data\\retwall\\",
                  Text(Edging::kNameStringId), static_cast<uint32_t>(ClassIds::Edging)));
    if (mode == Object::PanelMode::kObject)
        list.Add(Prop::IntWithParams(Edging::kPropClosed, values.closed ? 1 : 0, Text(kClosed), Prop::kTypeCheck));
    list.Add(Prop(Edging::kPropEditPoints, "", Prop::kTypeToggle, Text(kEditPoints), ""));
    list.Add(Prop::FloatNumber(Edging::kPropWidth, 1, values.width, 1, Edging::kMinWidth, Edging::kMaxWidth,
                               Text(kWidth), 1.0f, 24.0f));
    list.Add(Prop::FloatNumber(Edging::kPropHeight, 1, values.height, 1, Edging::kMinHeight, Edging::kMaxHeight,
                               Text(kHeight), 1.0f, 36.0f));
    list.Add(Prop::FloatNumber(Edging::kPropSharpness, 0, values.sharpness, 0, 0.0f, 100.0f, Text(kSharpness)));
}

// The ids of the texture, closed, sharpness, width and height properties.
constexpr OutlineObject::OutlinePropIds kOutlineProps{Edging::kPropTexture, Edging::kPropClosed, Edging::kPropSharpness,
                                                      Edging::kPropWidth, Edging::kPropHeight};
// Filled by position: width 1 to 60, height 1 to 120, then the default width 2 and height 6.
constexpr OutlineObject::BandChannels kChannels{
    Edging::kMinWidth, Edging::kMaxWidth, Edging::kMinHeight, Edging::kMaxHeight, 2.0f, 6.0f};

// Uses the same kWalkways surfaces that Rebuild lays the outline on, so the band and its outline
// agree about the ground.
float WalkwayHeight(const Vec3& point)
{
    return GroundHeightHost::Get().GroundHeight(point, GroundHeightHost::kWalkways);
}

// Without a terrain the default resolution stands in, so BuildMesh still has a length to divide
// by.
float CellSize()
{
    const auto* terrain = SceneTerrain();
    return terrain ? terrain->GetCellSize() : Terrain::kDefaultResolution;
}

} // namespace

// The texture starts from the class's default properties. The model has to be made here, since
// Draw and BuildMesh use the pointer without testing it.
Edging::Edging(const ObjectHandle& ownHandle) : OutlineObject(ownHandle, kOutlineProps)
{
    SetTexture(DefaultProps().GetString(kPropTexture, kDefaultTexture));
    CreateModel("Edging");
}

void Edging::InitClass()
{
    InitClassDefaults<Object>(ClassIds::Edging, DefaultProps(), kPropTitle, kNameStringId,
                              [](PropList& list) { MakeEdgingRows(list, PanelMode::kTool, PanelValues()); });
}

void Edging::Init(const Vec3List& points, const std::vector<float>& sharpness, bool closed,
                  const std::vector<float>& widths, const std::vector<float>& heights)
{
    SetBandOutline(kChannels, points, sharpness, closed, widths, heights);
    Rebuild();
}

// ---- Drawing and picking

void Edging::Draw(DrawContext& context)
{
    // A texture named while no device existed is loaded here. The mesh must then be built again,
    // because the lofts received a material made from the texture pointer. If loading gives
    // nothing, the mesh stays as it is and the next draw tries again.
    if (!texture && !textureName.empty()) {
        EnsureNamedTexture(texture, textureName);
        if (texture)
            BuildMesh();
    }
    if (!DrawModel(context) || GetParent().Resolve())
        return;
    // Unlike a wall's, an edging's outline shows during the walkthrough too.
    const SceneHost& host = SceneHost::Get();
    if (IsSelected())
        shape.Draw(context, host.IsSubObjectMode(), true, 0xFFFFFFFFu);
    else if (HasFlag(kFlagHighlighted))
        shape.Draw(context, false, false, 0xFFA0A0A0u);
}

// ---- Changes

void Edging::Rebuild()
{
    // The order matters: BuildMesh reads the shape's points, and the bounds notice comes after it
    // because GetBounds answers from the model.
    shape.Rebuild(GroundHeightHost::kWalkways, 0.0f, -1);
    BuildMesh();
    NoteBoundsChanged();
    SceneHost::Get().ObjectChanged(*this);
}

void Edging::BuildMesh()
{
    // Counted before the early returns, so a call that leaves the model without meshes counts too.
    ++buildCount;
    EnsureNamedTexture(texture, textureName);
    ModelNode* root = model->GetRootNode();
    if (!root)
        return;
    root->DeleteMeshes();
    // Marked here as well as at the end, so the return for too few samples also makes the model
    // work out its bounds again.
    model->SetBoundsDirty();
    const int n = shape.GetNumPoints();
    // A closed outline of two points encloses nothing; it is built as an open band with end faces.
    const bool loop = shape.IsClosed() && n > 2;
    std::vector<float> sharpness = SharpnessOf(shape);
    std::vector<float> widths = shape.GetChannel(0).values;
    std::vector<float> heights = shape.GetChannel(1).values;
    // A channel shorter than the outline is padded and a longer one cut. With four points and
    // three widths, the fourth point gets 2.
    widths.resize(static_cast<size_t>(n), 2.0f);
    heights.resize(static_cast<size_t>(n), 6.0f);
    for (float& w : widths)
        w = Finite(w);
    for (float& h : heights)
        h = Finite(h);
    // In raised, y holds the band's height at the point instead of a world height, so the
    // tessellation carries the height smoothly along the curve. The ground is added afterwards: a
    // sample with height 8 over ground at 100 ends at 108.
    Vec3List points, raised;
    for (int i = 0; i < n; ++i) {
        const Vec3 p = shape.GetPoint(i);
        points.PushBack(p);
        raised.PushBack(Vec3(p.x, heights[static_cast<size_t>(i)], p.z));
    }
    Vec3List centre;
    // The centre and the two edges take the same samples a span, so that they pair up.
    const int steps = StepsFor(n, loop);
    Tessellate(raised, sharpness, loop, centre, 0, steps);
    for (Vec3& c : centre)
        c.y += WalkwayHeight(c);
    Vec3List topLeft, topRight;
    // Only the x and z of these edges matter, as their heights are replaced by the centre's below.
    SplineBandEdges(topLeft, topRight, points, sharpness, widths, loop, nullptr, GroundHeightHost::kKeepHeight, steps);
    const int count = std::min({centre.Size(), topLeft.Size(), topRight.Size()});
    if (count < 2)
        return;
    topLeft.Resize(count);
    topRight.Resize(count);
    // Both edges take the centre's height, which keeps the top level across the band even where
    // the ground slopes sideways.
    for (int k = 0; k < count; ++k)
        topLeft[k].y = topRight[k].y = centre[k].y;
    if (loop) {
        // Makes the last pair equal the first exactly, so no gap opens at the seam. It has to
        // precede the copies below, which then close as well.
        topLeft.Back() = topLeft[0];
        topRight.Back() = topRight[0];
    }
    // Each bottom point drops to the ground at its own place. With a top at 106 and ground at 98
    // on the left and 102 on the right, the sides are 8 and 4 high.
    Vec3List bottomLeft = topLeft, bottomRight = topRight;
    for (Vec3& p : bottomLeft)
        p.y = WalkwayHeight(p);
    for (Vec3& p : bottomRight)
        p.y = WalkwayHeight(p);

    const float cell = CellSize();
    float maxWidth = 0.0f;
    for (float w : widths)
        maxWidth = std::max(maxWidth, w);
    // One count serves the whole length, so it is taken from the widest point.
    const int across = GridCount(maxWidth / cell, 2, kMaxGrid);
    const int along = GridCount(PolylineLength(points, false) / cell, 32, kMaxGrid);
    const Material material = WhiteMaterial(texture);
    AddLoft(*root, topLeft, topRight, across, along, material, loop, false);
    // The rows run round the cross section in one direction, down on the right and up on the left,
    // which keeps the winding of the sides consistent with the top.
    AddLoft(*root, topRight, bottomRight, 2, along, material, loop, true);
    AddLoft(*root, bottomLeft, topLeft, 2, along, material, loop, true);
    if (!loop) {
        // The ends of an open band. The start goes from top to bottom and the far end from bottom
        // to top, because the two faces look in opposite directions.
        Vec3List e1, e2, e3, e4;
        StraightLine(topLeft[0], topRight[0], e1);
        StraightLine(topLeft.Back(), topRight.Back(), e2);
        StraightLine(bottomLeft[0], bottomRight[0], e3, GroundHeightHost::kWalkways);
        StraightLine(bottomLeft.Back(), bottomRight.Back(), e4, GroundHeightHost::kWalkways);
        AddLoft(*root, e1, e3, across, 2, material, false, true);
        AddLoft(*root, e4, e2, across, 2, material, false, true);
    }
    model->SetBoundsDirty();
}

// ---- Properties

void Edging::GetProps(PropList& list)
{
    AddTitleRow(list, kPropTitle, PanelMode::kObject, kNameStringId);
    MakeEdgingRows(
        list, PanelMode::kObject,
        {textureName, shape.IsClosed(), shape.GetChannelValue(0), shape.GetChannelValue(1), shape.GetSharpness()});
}

void Edging::AddToMaterialList()
{
    AddLengthToMaterialList("Landscaping", kNameStringId);
}

// ---- File

void Edging::Save(PropertyStream& stream)
{
    Object::Save(stream);
    // The edging shares its record's layout with the wall's older one; these keys always hold the same values.
    stream.WriteInt("Upright", 1);
    stream.WriteInt("Level", 0);
    stream.WriteString("Texture", textureName);
    stream.WriteInt("UseCap", 0);
    stream.WriteString("CapTexture", "");
    shape.Save(stream, false);
}

void Edging::Load(PropertyStream& stream)
{
    Object::Load(stream);
    // The fixed keys are read and dropped; neither this value nor capName is used afterwards.
    int32_t ignored = 0;
    std::string storedTexture, capName;
    stream.ReadInt("Upright", ignored, 0);
    stream.ReadInt("Level", ignored, 0);
    stream.ReadDataName("Texture", storedTexture, kDefaultTexture);
    stream.ReadInt("UseCap", ignored, 0);
    stream.ReadDataName("CapTexture", capName, "");
    SetTexture(storedTexture);
    shape.Load(stream, false);
    // Needs the loaded shape, whose channel count decides whether defaults are filled in, and must
    // come before the build, which reads both channels.
    ApplyBandChannelRanges(kChannels);
    BuildAfterLoad();
}
