#include "objects/terrain/walls/Edging.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/base/App.h"
#include "app/document/Settings.h"
#include "app/document/objects/SceneHost.h"
#include "app/document/properties/DefaultPropSet.h"
#include "app/document/properties/Prop.h"
#include "app/document/properties/PropList.h"
#include "core/base/ClassTable.h"
#include "core/geometry/GeometricQueries.h"
#include "core/geometry/GroundHeightHost.h"
#include "core/geometry/RayQuery.h"
#include "core/geometry/SplineCurves.h"
#include "core/io/PropertyStream.h"
#include "core/text/PathUtils.h"
#include "core/text/StringResource.h"
#include "engine/device/Device.h"
#include "engine/draw/LineDrawing.h"
#include "engine/lightmap/LightmapBuilder.h"
#include "engine/model/Model.h"
#include "engine/model/ModelNode.h"
#include "engine/render/DrawContext.h"
#include "engine/render/LightingJob.h"
#include "engine/resources/Material.h"
#include "engine/resources/Texture.h"
#include "objects/terrain/Terrain.h"
#include "objects/terrain/walls/RetWallGeometry.h"

using namespace WallGeometry;

namespace {

constexpr int kEditTitleStringId = 1618;  // "Edit %s"
constexpr int kOptionsStringId = 1810;    // "Options"
constexpr int kEditPointsStringId = 1652; // "Edit points"
constexpr int kSharpnessStringId = 1653;  // "Corner sharpness"
constexpr int kWidthStringId = 1650;      // "Width"
constexpr int kHeightStringId = 1651;     // "Height"
constexpr int kMaterialStringId = 1773;   // "Material"
constexpr int kClosedStringId = 6011;     // "Closed"

std::string Text(int id)
{
    return StringResourceFirstLine(id);
}

Prop TextureProp(const std::string& value)
{
    return Prop(Edging::kPropTexture, value, Prop::kTypeTexture, Text(kMaterialStringId), "data\\retwall\\",
                Text(Edging::kNameStringId), static_cast<uint32_t>(ClassIds::Edging));
}

void SetTexture(Texture*& slot, std::string& slotName, const std::string& name)
{
    slotName = name;
    AssignResource(slot, name.empty() || !CurrentDevice ? nullptr : App::GetTexture(name));
}

float WalkwayHeight(const Vec3& point)
{
    return GroundHeightHost::Get().GroundHeight(point, GroundHeightHost::kWalkways);
}

float CellSize()
{
    const auto* terrain = dynamic_cast<const Terrain*>(SceneHost::Get().GetTerrain());
    return terrain ? terrain->GetCellSize() : Terrain::kDefaultResolution;
}

} // namespace

Edging::Edging(const ObjectHandle& ownHandle) : Object(ownHandle)
{
    SetTexture(texture, textureName, DefaultProps().GetString(kPropTexture, kDefaultTexture));
    char name[32];
    std::snprintf(name, sizeof(name), "Edging%d", App::Get().NextGeneratedNameNumber());
    AssignResource(model, App::CreateModel(name));
}

Edging::~Edging()
{
    AssignResource(texture, static_cast<Texture*>(nullptr));
    AssignResource(model, static_cast<Model*>(nullptr));
}

PropList& Edging::DefaultProps()
{
    static PropList list;
    return list;
}

void Edging::InitClass()
{
    Object::InitClass();
    PropList& list = DefaultProps();
    if (list.IsEmpty()) {
        list.Add(Prop(kPropTitle, PanelTitle(kAddTitleStringId, kNameStringId), Prop::kTypeTitle, "", ""));
        list.Add(Prop(kPropOptions, Text(kOptionsStringId), Prop::kTypeSection, "", ""));
        list.Add(TextureProp(kDefaultTexture));
        list.Add(Prop(kPropEditPoints, "", Prop::kTypeToggle, Text(kEditPointsStringId), ""));
        list.Add(Prop::FloatNumber(kPropWidth, 1, 2.0f, 1, kMinWidth, kMaxWidth, Text(kWidthStringId), 1.0f, 24.0f));
        list.Add(
            Prop::FloatNumber(kPropHeight, 1, 6.0f, 1, kMinHeight, kMaxHeight, Text(kHeightStringId), 1.0f, 36.0f));
        list.Add(Prop::FloatNumber(kPropSharpness, 0, 0.0f, 0, 0.0f, 100.0f, Text(kSharpnessStringId)));
    }
    RegisterDefaultProps(ClassIds::Edging, &list);
}

void Edging::Init(const Vec3List& points, const std::vector<float>& sharpness, bool closed,
                  const std::vector<float>& widths, const std::vector<float>& heights)
{
    shape.SetPoints(Matrix(), points, sharpness, closed, nullptr);
    shape.SetChannelCount(2);
    shape.SetChannelInfo(0, kMinWidth, kMaxWidth, &widths, false);
    shape.SetChannelInfo(1, kMinHeight, kMaxHeight, &heights, false);
    Rebuild();
}

// ---- Drawing and picking

void Edging::Draw(DrawContext& context)
{
    if (!texture && !textureName.empty()) {
        EnsureTexture();
        if (texture)
            BuildMesh();
    }
    const Settings* settings = Settings::Get();
    if (settings && (settings->drawingFlags & Settings::kDrawBoxesOnly) && !IsSelected()) {
        DrawBoxWireframe(model->GetBounds(), 0xFFFFFFFFu);
        return;
    }
    model->Draw(context);
    if (GetParent().Resolve())
        return;
    // Unlike a wall's, an edging's outline shows during the walkthrough too.
    const SceneHost& host = SceneHost::Get();
    if (IsSelected())
        shape.Draw(context, host.IsSubObjectMode(), true, 0xFFFFFFFFu);
    else if (HasFlag(kFlagHighlighted))
        shape.Draw(context, false, false, 0xFFA0A0A0u);
}

void Edging::HitTest(RayQuery& query)
{
    if (!query.Accepts(this))
        return;
    const float before = query.hitDistance;
    model->HitTest(query, false);
    if (query.hitDistance < before)
        query.SetCurrentObject(this);
}

bool Edging::GetScreenRect(ScreenRect& rect)
{
    return shape.GetScreenRect(rect);
}

const Box& Edging::GetBounds()
{
    return model->GetBounds();
}

// ---- Changes

void Edging::Update()
{
    if (SceneHost::Get().IsTerrainChanged())
        Rebuild();
}

void Edging::Rebuild()
{
    shape.Rebuild(GroundHeightHost::kWalkways, 0.0f, -1);
    BuildMesh();
    BoundsChanged();
    SceneHost::Get().ObjectChanged(*this);
}

Matrix Edging::GetTransform()
{
    return shape.GetTransform();
}

void Edging::SetTransform(const Matrix& transform)
{
    shape.SetTransform(transform);
    Rebuild();
}

void Edging::OnShapeChanged()
{
    Rebuild();
}

float Edging::CurveLength() const
{
    return PolylineLength(shape.GetCurve().points, false);
}

void Edging::EnsureTexture()
{
    if (CurrentDevice && !texture && !textureName.empty())
        AssignResource(texture, App::GetTexture(textureName));
}

void Edging::BuildMesh()
{
    ++buildCount;
    EnsureTexture();
    ModelNode* root = model->GetRootNode();
    if (!root)
        return;
    root->DeleteMeshes();
    model->SetBoundsDirty();
    const int n = shape.GetNumPoints();
    const bool loop = shape.IsClosed() && n > 2;
    std::vector<float> sharpness = SharpnessOf(shape);
    std::vector<float> widths = shape.GetChannel(0).values;
    std::vector<float> heights = shape.GetChannel(1).values;
    widths.resize(static_cast<size_t>(n), 2.0f);
    heights.resize(static_cast<size_t>(n), 6.0f);
    for (float& w : widths)
        w = Finite(w);
    for (float& h : heights)
        h = Finite(h);
    Vec3List points, raised;
    for (int i = 0; i < n; ++i) {
        const Vec3 p = shape.GetPoint(i);
        points.PushBack(p);
        raised.PushBack(Vec3(p.x, heights[static_cast<size_t>(i)], p.z));
    }
    Vec3List centre;
    Tessellate(raised, sharpness, loop, centre);
    for (Vec3& c : centre)
        c.y += WalkwayHeight(c);
    Vec3List topLeft, topRight;
    SplineBandEdges(topLeft, topRight, points, sharpness, widths, loop, nullptr, GroundHeightHost::kKeepHeight);
    const int count = std::min({centre.Size(), topLeft.Size(), topRight.Size()});
    if (count < 2)
        return;
    topLeft.Resize(count);
    topRight.Resize(count);
    for (int k = 0; k < count; ++k)
        topLeft[k].y = topRight[k].y = centre[k].y;
    if (loop) {
        topLeft.Back() = topLeft[0];
        topRight.Back() = topRight[0];
    }
    Vec3List bottomLeft = topLeft, bottomRight = topRight;
    for (Vec3& p : bottomLeft)
        p.y = WalkwayHeight(p);
    for (Vec3& p : bottomRight)
        p.y = WalkwayHeight(p);

    const float cell = CellSize();
    float maxWidth = 0.0f;
    for (float w : widths)
        maxWidth = std::max(maxWidth, w);
    const int across = GridCount(maxWidth / cell, 2, kMaxGrid);
    const int along = GridCount(PolylineLength(points, false) / cell, 32, kMaxGrid);
    const Material material = WhiteMaterial(texture);
    AddLoft(*root, topLeft, topRight, across, along, material, loop, false);
    AddLoft(*root, topRight, bottomRight, 2, along, material, loop, true);
    AddLoft(*root, bottomLeft, topLeft, 2, along, material, loop, true);
    if (!loop) {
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

// ---- Lighting

void Edging::ComputeLighting(LightingJob& job)
{
    if (auto* builder = dynamic_cast<LightmapBuilder*>(&job))
        model->AddToLightmapBuilder(*builder);
}

void Edging::ReleaseLighting()
{
    model->UseLightmapModes();
}

void Edging::SaveLighting(DataStream& stream)
{
    model->SaveLightmaps(stream);
}

bool Edging::LoadLighting(DataStream& stream)
{
    return model->LoadLightmaps(stream);
}

// ---- Properties

void Edging::GetProps(PropList& list)
{
    if (list.IsEmpty())
        list.Add(Prop(kPropTitle, PanelTitle(kEditTitleStringId, kNameStringId), Prop::kTypeTitle, "", ""));
    list.Add(Prop(kPropOptions, Text(kOptionsStringId), Prop::kTypeSection, "", ""));
    list.Add(TextureProp(textureName));
    list.Add(Prop::IntWithParams(kPropClosed, shape.IsClosed() ? 1 : 0, Text(kClosedStringId), Prop::kTypeCheck));
    list.Add(Prop(kPropEditPoints, "", Prop::kTypeToggle, Text(kEditPointsStringId), ""));
    list.Add(Prop::FloatNumber(kPropWidth, 1, shape.GetChannelValue(0), 1, kMinWidth, kMaxWidth, Text(kWidthStringId),
                               1.0f, 24.0f));
    list.Add(Prop::FloatNumber(kPropHeight, 1, shape.GetChannelValue(1), 1, kMinHeight, kMaxHeight,
                               Text(kHeightStringId), 1.0f, 36.0f));
    list.Add(Prop::FloatNumber(kPropSharpness, 0, shape.GetSharpness(), 0, 0.0f, 100.0f, Text(kSharpnessStringId)));
}

void Edging::SetPropertyText(int id, const std::string& text, const PropBlob* blob)
{
    switch (id) {
    case kPropTexture:
        SetTexture(texture, textureName, text);
        break;
    case kPropClosed:
        shape.SetClosed(PropertyStream::ParseInt(text.c_str()) > 0);
        break;
    case kPropWidth:
        if (!shape.SetChannelText(0, text, blob))
            return;
        break;
    case kPropSharpness:
        if (!shape.SetSharpnessText(text, blob))
            return;
        break;
    case kPropHeight:
        if (!shape.SetChannelText(1, text, blob))
            return;
        break;
    default:
        return;
    }
    Rebuild();
}

void Edging::GetPropertyText(int id, std::string& text, PropBlob* blob)
{
    switch (id) {
    case kPropTexture:
        text = textureName;
        break;
    case kPropClosed:
        text = std::to_string(shape.IsClosed() ? 1 : 0);
        break;
    case kPropWidth:
        shape.GetChannelText(0, text, blob);
        break;
    case kPropSharpness:
        shape.GetSharpnessText(text, blob);
        break;
    case kPropHeight:
        shape.GetChannelText(1, text, blob);
        break;
    default:
        break;
    }
}

void Edging::AddToMaterialList()
{
    char item[512];
    std::snprintf(item, sizeof(item), "%s (%s)", Text(kNameStringId).c_str(), FileTitle(textureName).c_str());
    SceneHost::Get().AddMaterialItem("Landscaping", item, CurveLength(), 1);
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
    int32_t ignored = 0;
    std::string storedTexture, capName;
    stream.ReadInt("Upright", ignored, 0);
    stream.ReadInt("Level", ignored, 0);
    stream.ReadString("Texture", storedTexture, kDefaultTexture);
    stream.ReadInt("UseCap", ignored, 0);
    stream.ReadString("CapTexture", capName, "");
    SetTexture(texture, textureName, storedTexture);
    shape.Load(stream, false);
    ApplyChannelRanges();
    Rebuild();
}

void Edging::ApplyChannelRanges()
{
    if (shape.GetChannelCount() < 2) {
        const std::vector<float> widths = shape.GetChannelCount() > 0
                                              ? shape.GetChannel(0).values
                                              : std::vector<float>(static_cast<size_t>(shape.GetNumPoints()), 2.0f);
        shape.SetChannelCount(2);
        const std::vector<float> heights(static_cast<size_t>(shape.GetNumPoints()), 6.0f);
        shape.SetChannelInfo(0, 0.0f, 0.0f, &widths, false);
        shape.SetChannelInfo(1, 0.0f, 0.0f, &heights, false);
    }
    shape.SetChannelInfo(0, kMinWidth, kMaxWidth, nullptr, false);
    shape.SetChannelInfo(1, kMinHeight, kMaxHeight, nullptr, false);
}
