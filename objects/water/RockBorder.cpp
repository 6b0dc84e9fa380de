#include "objects/water/RockBorder.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <utility>

#include "app/base/App.h"
#include "app/document/SceneQueries.h"
#include "app/document/objects/ObjectStringIds.h"
#include "app/document/objects/SceneHost.h"
#include "app/document/properties/Prop.h"
#include "app/document/properties/PropList.h"
#include "core/base/ClassTable.h"
#include "core/geometry/GeometricQueries.h"
#include "core/geometry/GroundHeightHost.h"
#include "core/io/PropertyStream.h"
#include "core/text/PathUtils.h"
#include "core/text/StringResource.h"
#include "engine/device/Device.h"
#include "engine/mesh/Mesh.h"
#include "engine/mesh/MeshBuilder.h"
#include "engine/model/Model.h"
#include "engine/model/ModelNode.h"
#include "engine/render/DrawContext.h"
#include "engine/resources/Material.h"
#include "engine/resources/Resources.h"
#include "engine/resources/Texture.h"

namespace {

std::string Text(int id)
{
    return StringResourceFirstLine(id);
}

// The values of the panel rows: a new border's (the class's defaults) or a border's own.
struct PanelValues
{
    std::string texture = RockBorder::kDefaultTexture;
    bool closed = false;
    bool smooth = false;
    float size = RockBorder::kDefaultSize;
    float sharpness = 0.0f;
};

// The rows after the title, the same in both panel modes.
void MakeRockBorderRows(PropList& list, const PanelValues& values)
{
    using namespace ObjectStringIds;
    list.Add(Object::OptionsRow(RockBorder::kPropOptions));
    list.Add(Prop(RockBorder::kPropTexture, values.texture, Prop::kTypeTexture, Text(kMaterial), "data\\rock\\",
                  Text(kRockery), static_cast<uint32_t>(ClassIds::RockBorder)));
    list.Add(Prop::IntWithParams(RockBorder::kPropClosed, values.closed ? 1 : 0, Text(kClosed), Prop::kTypeCheck));
    list.Add(Prop::IntWithParams(RockBorder::kPropSmooth, values.smooth ? 1 : 0, Text(kSmoothRocks), Prop::kTypeCheck));
    list.Add(Prop::FloatNumber(RockBorder::kPropSize, 1, values.size, 1, RockBorder::kMinSize, RockBorder::kMaxSize,
                               Text(kRockSize)));
    list.Add(Prop(RockBorder::kPropEditPoints, Text(kEditPoints), Prop::kTypeToggle, "", ""));
    list.Add(Prop::FloatNumber(RockBorder::kPropSharpness, 0, values.sharpness, 0, 0.0f, 100.0f, Text(kSharpness)));
}

// One rock of the strip model: its node, its matrix in the strip, its centre along the strip and that centre as a
// share of the strip's width.
struct RockPiece
{
    std::vector<Mesh*> meshes;
    Matrix matrix;
    float centre = 0.0f;
    float fraction = 0.0f;
    int64_t vertices = 0;
};

bool BoxHasVolume(const Box& box)
{
    return box.min.x < box.max.x && box.min.y < box.max.y && box.min.z < box.max.z;
}

bool Finite(const Vec3& p)
{
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

bool InBuildArea(const Vec3& p)
{
    return p.x >= SceneQueries::kBuildMin && p.x <= SceneQueries::kBuildMax && p.z >= SceneQueries::kBuildMin &&
           p.z <= SceneQueries::kBuildMax;
}

// Where a path next lies in the build area, walking its segments forward from a cursor (the first point of the
// current segment and the distance along the path there, as the walk along it counts them).
class BuildAreaEntries
{
public:
    explicit BuildAreaEntries(const Vec3List& points) : path(points) {}

    // The least distance at or after from where the path lies in the build area; infinity when it never does again.
    float From(float from)
    {
        for (; segment + 1 < path.Size(); start += length, ++segment) {
            const Vec3& a = path[segment];
            const Vec3& b = path[segment + 1];
            length = (b - a).Length();
            double enter = 0.0, leave = 1.0;
            const double ends[2][2] = {{a.x, b.x}, {a.z, b.z}};
            for (const auto& axis : ends) {
                const double d = axis[1] - axis[0];
                if (d == 0.0) {
                    if (!(axis[0] >= SceneQueries::kBuildMin && axis[0] <= SceneQueries::kBuildMax))
                        enter = 2.0;
                    continue;
                }
                double t0 = (SceneQueries::kBuildMin - axis[0]) / d, t1 = (SceneQueries::kBuildMax - axis[0]) / d;
                if (t0 > t1)
                    std::swap(t0, t1);
                enter = std::max(enter, t0);
                leave = std::min(leave, t1);
            }
            if (!(enter <= leave))
                continue;
            const double first = std::max(static_cast<double>(from), start + enter * length);
            if (first <= start + leave * length)
                return static_cast<float>(first);
        }
        return std::numeric_limits<float>::infinity();
    }

private:
    const Vec3List& path;
    int segment = 0;
    double start = 0.0;
    float length = 0.0f;
};

} // namespace

// ---- The layout

RockBorder::Layout RockBorder::LayRocks(Model& target, Texture* rockTexture, const Vec3List& path, float size,
                                        bool smooth, bool clearFirst, int64_t vertexBudget)
{
    Layout out;
    ModelNode* root = target.GetRootNode();
    if (!root)
        return out;
    if (clearFirst) {
        root->DeleteChildren();
        root->DeleteMeshes();
    }
    target.SetBoundsDirty();
    if (path.Size() < 2)
        return out;
    for (const Vec3& p : path)
        if (!Finite(p))
            return out;

    // The strip is shared: the rocks take a copy of its material, so the texture set here stays with them.
    Model* source = Resources::GetModel(smooth ? kSmoothStrip : kRoughStrip);
    if (!source)
        return out;
    const Box& sourceBox = source->GetBounds();
    const float width = sourceBox.max.x - sourceBox.min.x;
    std::vector<NodeMatrixEntry> nodes;
    source->CollectNodes("rock", nodes);
    std::vector<RockPiece> pieces;
    const Material* stripMaterial = nullptr;
    for (const NodeMatrixEntry& entry : nodes) {
        ModelNode* node = entry.node;
        if (!node || node->meshes.GetCount() == 0)
            continue;
        RockPiece piece;
        piece.matrix = node->matrix * entry.matrix;
        stripMaterial = &node->meshes[0]->Material;
        Box box;
        box.Reset();
        for (int m = 0; m < node->meshes.GetCount(); ++m) {
            node->meshes[m]->ExtendBounds(piece.matrix, box);
            piece.meshes.push_back(node->meshes[m]);
            piece.vertices += std::max(node->meshes[m]->VertexCount, 0);
        }
        if (!BoxHasVolume(box))
            continue;
        piece.centre = (box.min.x + box.max.x) * 0.5f;
        piece.fraction = piece.centre / width;
        pieces.push_back(std::move(piece));
    }
    const float s = size * (1.0f / kStripUnit);
    const float cycle = s * width;
    // No piece, a strip without width or a rock size that does not advance along the path: no rock.
    if (pieces.empty() || !stripMaterial || !(cycle > 0.0f) || !std::isfinite(cycle) || !std::isfinite(s))
        return out;
    std::stable_sort(pieces.begin(), pieces.end(),
                     [](const RockPiece& a, const RockPiece& b) { return a.centre < b.centre; });

    Material material = *stripMaterial;
    if (CurrentDevice)
        material.SetDetailTexture(App::GetTexture(kDetailTexture));
    AssignResource(material.Texture, rockTexture);

    const float length = PolylineLength(path, false);
    Vec3 direction = path[1] - path[0];
    Vec3 previous;
    bool havePrevious = false;
    int segment = 0;
    float segmentStart = 0.0f;
    const float volumeEach = size * size * size;
    const size_t count = pieces.size();
    // The builder's lists stay with the thread from one border to the next (they hold at most a mesh of rocks): an
    // open lays thousands of borders, and each grew lists of its own from nothing.
    thread_local MeshBuilder builder(false);
    builder.Clear();
    auto flush = [&]() {
        if (builder.GetVertexCount() == 0)
            return;
        root->AddMesh(builder.CreateMesh(material).release());
        builder.Clear();
        ++out.meshes;
    };
    // Rocks are laid in the build area only: a stretch of the path beyond it is passed over by whole cycles of the
    // pieces, so that a path that runs 1e30 units out costs what it lays near the lot, not its length.
    BuildAreaEntries entries(path);
    size_t i = 0;
    float d = s * pieces[0].fraction * width;
    while (d <= length && out.rocks < kMaxRocks) {
        Vec3 position;
        MoveAlongPolyline(path, d, position, segment, segmentStart, false);
        if (havePrevious && (position - previous).LengthSquared() > 1e-12f)
            direction = position - previous;
        previous = position;
        havePrevious = true;
        const RockPiece& piece = pieces[i];
        const bool lays = InBuildArea(position);
        if (!lays) {
            const float enters = entries.From(d);
            if (!(enters <= length))
                break;
            // One cycle short of the entry, so that the walk's own steps reach it.
            const float cycles = std::floor((enters - d) / cycle) - 1.0f;
            if (cycles >= 1.0f && d + cycles * cycle > d) {
                d += cycles * cycle;
                continue;
            }
        }
        if (lays) {
            if (out.vertices + piece.vertices > vertexBudget) {
                out.budgetSpent = true;
                break;
            }
            Matrix m = piece.matrix;
            m.TranslateXYZ(-piece.centre, 0.0f, 0.0f);
            m.ScaleXYZ(s, s, s);
            m.RotateY(DirectionYaw(direction));
            m.Translate(position);
            builder.AddMeshes(piece.meshes, &m);
            if (builder.GetVertexCount() > kMeshVertexLimit)
                flush();
            ++out.rocks;
            out.volume += volumeEach;
            out.vertices += piece.vertices;
        }
        const size_t next = (i + 1) % count;
        const float step = next == 0 ? (1.0f - piece.fraction + pieces[0].fraction) * cycle
                                     : (pieces[next].fraction - piece.fraction) * cycle;
        // The walk ends as soon as a step would not move it on (or the numbers run out of precision).
        if (!(step >= 0.0f) || (next == 0 && !(d + step > d)))
            break;
        d += step;
        i = next;
    }
    flush();
    target.SetBoundsDirty();
    return out;
}

// ---- The object

RockBorder::RockBorder(const ObjectHandle& ownHandle)
    : OutlineObject(ownHandle, {.texture = kPropTexture, .closed = kPropClosed, .sharpness = kPropSharpness})
{
    SetTexture(DefaultProps().GetString(kPropTexture, kDefaultTexture));
    CreateModel("RockBorder");
}

void RockBorder::InitClass()
{
    InitClassDefaults<Object>(ClassIds::RockBorder, DefaultProps(), kPropTitle, kNameStringId,
                              [](PropList& list) { MakeRockBorderRows(list, PanelValues()); });
}

void RockBorder::Init(const Vec3List& points, const std::vector<float>& sharpness, float rockSize, bool smoother,
                      bool closed, const std::string& textureFile)
{
    SetTexture(textureFile);
    size = rockSize;
    smooth = smoother;
    shape.SetPoints(Matrix::Identity(), points, sharpness, closed, nullptr);
    Rebuild();
}

void RockBorder::Rebuild()
{
    shape.Rebuild(GroundHeightHost::kWalkways, 0.0f, -1);
    Vec3List path = shape.GetCurve().points;
    if (shape.IsClosed() && path.Size() > 0)
        path.PushBack(path[0]);
    layout = LayRocks(*model, texture, path, size, smooth, true);
    ++buildCount;
    NoteBoundsChanged();
    SceneHost::Get().ObjectChanged(*this);
}

// ---- Drawing and picking

void RockBorder::Draw(DrawContext& context)
{
    if (!DrawModel(context) || GetParent().Index >= 0)
        return;
    if (IsSelected())
        shape.Draw(context, SceneHost::Get().IsSubObjectMode(), false, 0xFFFFFFFFu);
    else if (HasFlag(kFlagHighlighted))
        shape.Draw(context, false, false, 0xFFA0A0A0u);
}

// ---- Properties

void RockBorder::GetProps(PropList& list)
{
    AddTitleRow(list, kPropTitle, PanelMode::kObject, kNameStringId);
    MakeRockBorderRows(list, {textureName, shape.IsClosed(), smooth, size, shape.GetSharpness()});
}

void RockBorder::SetPropertyText(int id, const std::string& text, const PropBlob* blob)
{
    switch (id) {
    case kPropSize: {
        const float value = PropertyStream::ParseFloat(text.c_str());
        if (!std::isfinite(value))
            return;
        size = value;
        break;
    }
    case kPropSmooth:
        smooth = PropertyStream::ParseInt(text.c_str()) > 0;
        break;
    default:
        OutlineObject::SetPropertyText(id, text, blob);
        return;
    }
    Rebuild();
}

void RockBorder::GetPropertyText(int id, std::string& text, PropBlob* blob)
{
    char buffer[64];
    switch (id) {
    case kPropSize:
        std::snprintf(buffer, sizeof(buffer), "%f", static_cast<double>(size));
        text = buffer;
        break;
    case kPropSmooth:
        text = std::to_string(smooth ? 1 : 0);
        break;
    default:
        OutlineObject::GetPropertyText(id, text, blob);
        break;
    }
}

// The test is the outline's, on the model's triangles.
bool RockBorder::ReadyForSharedGroundProbes()
{
    return IsExactly<RockBorder>() && ReadyModelForSharedGroundProbes();
}

void RockBorder::AddToMaterialList()
{
    const std::string base = Text(kNameStringId) + " (" + FileTitle(textureName) + ") - ";
    const std::string category = Text(ObjectStringIds::kLandscaping);
    SceneHost& host = SceneHost::Get();
    host.AddMaterialItem(category, base + Text(ObjectStringIds::kLengthItem), CurveLength(), 1);
    host.AddMaterialItem(category, base + Text(ObjectStringIds::kVolumeItem), layout.volume, 6);
}

// ---- File

void RockBorder::Save(PropertyStream& stream)
{
    Object::Save(stream);
    stream.WriteString("RockTex", textureName);
    stream.WriteFloat("Size", size);
    stream.WriteBool("Smooth", smooth);
    shape.Save(stream, false);
}

void RockBorder::Load(PropertyStream& stream)
{
    Object::Load(stream);
    std::string ignored, storedTexture;
    stream.ReadString("Path", ignored, "");
    stream.ReadDataName("RockTex", storedTexture, kDefaultTexture);
    // A record without "Size" reads 0: such a border lays no rock but keeps the value it was given.
    stream.ReadFloat("Size", size, 0.0f);
    stream.ReadBool("Smooth", smooth, false);
    shape.Load(stream, false);
    SetTexture(storedTexture);
    BuildAfterLoad();
}
