/*
 * Turns an open centre line with a width at each control point into a closed band of ground. The
 * line and its widths live in the shape, the widths in channel 0, which must exist before Rebuild
 * because BuildRibbon reads it. Rebuild refreshes the curve, makes ribbonOutline from the control
 * points and only then runs the region's rebuild; GetOutline returns that band in place of the
 * drawn line. The material list and the selection drawing use the same band.
 */
#include "objects/terrain/ground/Path.h"

#include <algorithm>
#include <cmath>

#include "app/document/objects/ObjectStringIds.h"
#include "app/document/objects/SceneHost.h"
#include "app/document/properties/Prop.h"
#include "app/document/properties/PropList.h"
#include "core/base/ClassTable.h"
#include "core/geometry/GeometricQueries.h"
#include "core/text/PathUtils.h"
#include "core/text/StringResource.h"
#include "engine/device/Device.h"
#include "engine/outline/PathRibbon.h"
#include "engine/render/DrawContext.h"

namespace {

constexpr int kNameId = 6004;
constexpr int kCategoryId = 6005;

// The path's rows after the region's: no height and no taper, and the width last. The add panel chooses among the
// path materials; the edit panel keeps the region's material row.
void MakePathRows(PropList& list, Object::PanelMode mode, float width)
{
    list.RemoveIds({Region::kPropHeight, Region::kPropTaper});
    if (mode == Object::PanelMode::kTool)
        list.ReplaceId(Region::kPropMaterial,
                       {Prop(Region::kPropMaterial, Path::kDefaultTexture, Prop::kTypeTexture,
                             StringResourceFirstLine(ObjectStringIds::kMaterial), "data\\region\\",
                             StringResourceFirstLine(kCategoryId), static_cast<uint32_t>(ClassIds::Path))});
    // The first range allows widths up to 1200, while the second stops at 240.
    list.Add(Prop::FloatNumber(Path::kPropWidth, 1, width, 2, Path::kMinWidth, Path::kMaxWidth,
                               StringResourceFirstLine(ObjectStringIds::kWidth), Path::kMinWidth, 240.0f));
}

} // namespace

Path::Path(const ObjectHandle& ownHandle) : Region(ownHandle, Closing::kOpen)
{
    groundTextureName = DefaultProps().GetString(kPropMaterial, kDefaultTexture);
    shape.SetClosed(false);
    shape.SetChannelCount(1);
    // There are no control points yet, so the channel gets its limits and no values.
    shape.SetChannelInfo(0, kMinWidth, kMaxWidth, nullptr, false);
}

void Path::InitClass()
{
    InitClassDefaults<Region>(ClassIds::Path, DefaultProps(), kPropPathTitle, kNameId,
                              [](PropList& list) { MakePathRows(list, PanelMode::kTool, kDefaultWidth); });
}

void Path::Load(PropertyStream& stream)
{
    // Built once, open: a build of the closed outline first would draw a mask of another shape for nothing.
    LoadRecord(stream);
    // Set again after the record is read and before anything is built, so the line has no closing
    // segment.
    shape.SetClosed(false);
    EnsureWidthChannel();
    Rebuild(kRebuildChange);
}

void Path::EnsureWidthChannel()
{
    // A record without the channel gets one value per control point: three points get 36, 36 and
    // 36. Rebuild would otherwise have no widths to read.
    if (shape.GetChannelCount() < 1) {
        shape.SetChannelCount(1);
        const std::vector<float> widths(static_cast<size_t>(shape.GetNumPoints()), kDefaultWidth);
        shape.SetChannelInfo(0, kMinWidth, kMaxWidth, &widths, false);
        return;
    }
    // The widths that were read stay; only the limits are set, so null is passed for the values.
    shape.SetChannelInfo(0, kMinWidth, kMaxWidth, nullptr, false);
}

void Path::SetPropertyText(int id, const std::string& text, const PropBlob* blob)
{
    if (id == kPropWidth) {
        // The shape parses the text and blob itself, and the band is rebuilt only when it reports
        // success.
        if (shape.SetChannelText(0, text, blob))
            Rebuild(kRebuildChange);
        return;
    }
    Region::SetPropertyText(id, text, blob);
}

void Path::GetPropertyText(int id, std::string& text, PropBlob* blob)
{
    if (id == kPropWidth) {
        shape.GetChannelText(0, text, blob);
        return;
    }
    Region::GetPropertyText(id, text, blob);
}

void Path::GetProps(PropList& list)
{
    AddTitleRow(list, kPropPathTitle, PanelMode::kObject, kNameId);
    Region::GetProps(list);
    MakePathRows(list, PanelMode::kObject, shape.GetChannelValue(0));
}

void Path::AddToMaterialList()
{
    const std::string name = StringResourceFirstLine(kNameId);
    const std::string title = FileTitle(groundTextureName);
    const std::string category = StringResourceFirstLine(ObjectStringIds::kBuilding);
    const std::string base = name + " (" + title + ") - ";
    SceneHost& host = SceneHost::Get();
    // Two entries share one name: the area of the whole band, and the length along its centre.
    // Both use the results of the last Rebuild.
    host.AddMaterialItem(category, base + StringResourceFirstLine(ObjectStringIds::kAreaItem),
                         PolygonArea(ribbonOutline), 5);
    host.AddMaterialItem(category, base + StringResourceFirstLine(ObjectStringIds::kLengthItem), GetCentreLength(), 1);
}

void Path::Rebuild(int mode)
{
    shape.Rebuild(1, 0.0f, -1);
    // The band has to be ready before Region::Rebuild, since GetOutline returns it; built later,
    // the region would work from the previous band. The two sides are not needed here.
    BuildRibbon(nullptr, nullptr);
    Region::Rebuild(mode);
}

void Path::BuildRibbon(Vec3List* left, Vec3List* right)
{
    // Points, sharpness and widths run in parallel, one entry per control point. The points are
    // passed in local coordinates along with the shape's transform, so they must not be
    // transformed beforehand.
    const int n = shape.GetNumPoints();
    Vec3List centre;
    centre.Reserve(n);
    std::vector<float> sharpness(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        centre.PushBack(shape.GetLocalPoint(i));
        sharpness[static_cast<size_t>(i)] = shape.GetPointSharpness(i);
    }
    const Matrix transform = shape.GetTransform();
    BuildPathRibbon(ribbonOutline, centre, sharpness, shape.GetChannel(0).values, &transform, left, right, 1, nullptr);
}

bool Path::DrawOutline(DrawContext& context)
{
    // When the region draws nothing, the band's outline is left out too. From here on the result
    // stays true even if the outline is skipped, as the region has already drawn.
    if (!Region::DrawOutline(context))
        return false;
    const bool selected = IsSelected();
    if (!(selected || HasFlag(kFlagHighlighted)) || !HasNoParent() || ribbonOutline.Size() < 2)
        return true;
    Device* device = CurrentDevice;
    if (!device)
        return true;
    const uint32_t color = selected ? 0xFFFFFFFFu : 0xFFA0A0A0u;
    std::vector<LineVertex> strip;
    strip.reserve(static_cast<size_t>(ribbonOutline.Size()) + 1);
    for (const Vec3& p : ribbonOutline)
        strip.push_back(LineVertex{p.x, p.y, p.z, color});
    // Repeating the first point closes the strip: four outline points give five vertices and four
    // segments. The size check above ensures there is a first point.
    strip.push_back(strip.front());
    // The band's points already include the shape's transform, so any other world matrix would
    // move them a second time.
    context.ApplyWorld(Matrix::Identity());
    device->SetRenderMode(RenderModeLine3D);
    device->DrawLineStrip(strip.data(), static_cast<uint32_t>(strip.size()));
    return true;
}

void Path::Init(const Vec3List& points, const std::vector<float>& sharpness, const std::vector<float>& widths,
                float size)
{
    // A size that is zero, negative or not finite leaves the current repeat size in place.
    if (std::isfinite(size) && size > 0.0f)
        materialSize = size;
    shape.SetPoints(Matrix::Identity(), points, sharpness, false, nullptr);
    shape.SetChannelCount(1);
    // Follows SetPoints, because the widths belong to the points just set, one for each.
    shape.SetChannelInfo(0, kMinWidth, kMaxWidth, &widths, false);
    RaiseRenderPriority();
    Rebuild(kRebuildChange);
}

float Path::GetCentreLength() const
{
    // Adds up the straight pieces between the curve's samples as of the last Rebuild, so a bend
    // counts slightly short. Samples at (0,0,0), (3,0,4) and (3,0,10) give 5 + 6 = 11; fewer than
    // two samples give 0.
    const Vec3List& points = shape.GetCurve().points;
    float length = 0.0f;
    for (int i = 1; i < points.Size(); ++i)
        length += (points[i] - points[i - 1]).Length();
    return length;
}
