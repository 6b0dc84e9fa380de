/*
 * Keeps the model, the main texture and the property handling that outline-built objects have in
 * common. A change goes to the shape or the texture first and then through the virtual Rebuild,
 * where the derived class makes its mesh; picking, bounds and lighting are passed on to the model.
 * The constructor leaves the model null, so a derived constructor has to call CreateModel before
 * the object is drawn, picked or asked for its bounds. Both resource slots are changed through
 * AssignResource.
 */
#include "objects/terrain/walls/OutlineObject.h"
#include "objects/terrain/walls/Edging.h"
#include "objects/terrain/walls/RetWall.h"

#include <cstdio>

#include "app/base/App.h"
#include "app/document/Settings.h"
#include "app/document/objects/SceneHost.h"
#include "core/geometry/GeometricQueries.h"
#include "core/geometry/RayQuery.h"
#include "core/io/PropertyStream.h"
#include "core/text/PathUtils.h"
#include "core/text/StringResource.h"
#include "engine/device/Device.h"
#include "engine/draw/LineDrawing.h"
#include "engine/lightmap/LightmapBuilder.h"
#include "engine/model/Model.h"
#include "engine/render/DrawContext.h"
#include "engine/render/LightingJob.h"
#include "engine/resources/Texture.h"

// Replaces whatever the slot held, if need be with null, so an old texture does not stay behind
// under a new name. EnsureNamedTexture leaves a filled slot alone.
void AssignNamedTexture(Texture*& slot, std::string& slotName, const std::string& name)
{
    slotName = name;
    AssignResource(slot, name.empty() || !CurrentDevice ? nullptr : App::GetTexture(name));
}

void EnsureNamedTexture(Texture*& slot, const std::string& name)
{
    if (CurrentDevice && !slot && !name.empty())
        AssignResource(slot, App::GetTexture(name));
}

OutlineObject::OutlineObject(const ObjectHandle& ownHandle, const OutlinePropIds& props, Closing keptClosing)
    : OutlineOwner(ownHandle, nullptr, keptClosing), outlineProps(props)
{
}

OutlineObject::~OutlineObject()
{
    // Assigning null gives back the reference held by the slot; the cast gives the null its
    // pointer type.
    AssignResource(texture, static_cast<Texture*>(nullptr));
    AssignResource(model, static_cast<Model*>(nullptr));
}

void OutlineObject::CreateModel(const char* namePrefix)
{
    // Longer names are cut to 31 characters. "RetWall" and an int of at most 11 characters need
    // 18.
    char name[32];
    std::snprintf(name, sizeof(name), "%s%d", namePrefix, App::Get().NextGeneratedNameNumber());
    AssignResource(model, App::CreateModel(name));
}

void OutlineObject::SetTexture(const std::string& name)
{
    AssignNamedTexture(texture, textureName, name);
}

// ---- Drawing and picking

bool OutlineObject::DrawModel(DrawContext& context)
{
    const Settings* settings = Settings::Get();
    // A selected object is drawn in full even in this mode. The false tells the caller to leave
    // out its outline as well.
    if (settings && (settings->drawingFlags & Settings::kDrawBoxesOnly) && !IsSelected()) {
        DrawBoxWireframe(model->GetBounds(), 0xFFFFFFFFu);
        return false;
    }
    model->Draw(context);
    return true;
}

void OutlineObject::HitTest(RayQuery& query)
{
    if (!query.Accepts(this))
        return;
    // The query is claimed only if the model's test shortened the distance. If an earlier object
    // was hit at 50 and this model brings it to 30, this object becomes the current one; if it
    // stays 50, the earlier object is kept.
    const float before = query.hitDistance;
    model->HitTest(query, false);
    if (query.hitDistance < before)
        query.SetCurrentObject(this);
}

// The walls whose test is this one's, on the model's triangles.
bool OutlineObject::ReadyForSharedGroundProbes()
{
    // The exact class is tested first, so a class derived from these, which may test hits its own
    // way, is refused and its model is not prepared.
    return IsExactly<Edging, RetWall>() && ReadyModelForSharedGroundProbes();
}

bool OutlineObject::ReadyModelForSharedGroundProbes()
{
    model->ReadyForSharedHitTests();
    return true;
}

const Box& OutlineObject::GetBounds()
{
    return model->GetBounds();
}

// ---- Changes

void OutlineObject::Update()
{
    // The outline is laid again too, not just the mesh, because its heights also come from the
    // ground.
    if (SceneHost::Get().IsTerrainChanged())
        Rebuild();
}

void OutlineObject::BuildAfterLoad()
{
    if (!SceneHost::Get().IsOpening())
        Rebuild();
}

float OutlineObject::CurveLength() const
{
    return PolylineLength(shape.GetCurve().points, false);
}

void OutlineObject::SetBandOutline(const BandChannels& channels, const Vec3List& points,
                                   const std::vector<float>& sharpness, bool closed, const std::vector<float>& widths,
                                   const std::vector<float>& heights)
{
    shape.SetPoints(Matrix(), points, sharpness, closed, nullptr);
    shape.SetChannelCount(2);
    // The channels are addressed by index, so their count has to be set first.
    shape.SetChannelInfo(0, channels.minWidth, channels.maxWidth, &widths, false);
    shape.SetChannelInfo(1, channels.minHeight, channels.maxHeight, &heights, false);
}

void OutlineObject::ApplyBandChannelRanges(const BandChannels& channels)
{
    // Fills in what the record lacks. A record of three points with widths alone keeps them and
    // gets three default heights; one with no channels gets both defaults. The widths are copied
    // out before the channel count changes.
    if (shape.GetChannelCount() < 2) {
        const size_t n = static_cast<size_t>(shape.GetNumPoints());
        const std::vector<float> widths =
            shape.GetChannelCount() > 0 ? shape.GetChannel(0).values : std::vector<float>(n, channels.defaultWidth);
        shape.SetChannelCount(2);
        const std::vector<float> heights(n, channels.defaultHeight);
        shape.SetChannelInfo(0, 0.0f, 0.0f, &widths, false);
        shape.SetChannelInfo(1, 0.0f, 0.0f, &heights, false);
    }
    // Runs for complete records too. The null leaves the channel's values in place while the range
    // is set.
    shape.SetChannelInfo(0, channels.minWidth, channels.maxWidth, nullptr, false);
    shape.SetChannelInfo(1, channels.minHeight, channels.maxHeight, nullptr, false);
}

// ---- Lighting

void OutlineObject::ComputeLighting(LightingJob& job)
{
    // A lighting job of another kind gets nothing from this object.
    if (auto* builder = dynamic_cast<LightmapBuilder*>(&job))
        model->AddToLightmapBuilder(*builder);
}

void OutlineObject::ReleaseLighting()
{
    model->UseLightmapModes();
}

void OutlineObject::SaveLighting(DataStream& stream)
{
    model->SaveLightmaps(stream);
}

bool OutlineObject::LoadLighting(DataStream& stream)
{
    return model->LoadLightmaps(stream);
}

// ---- Properties

void OutlineObject::SetPropertyText(int id, const std::string& text, const PropBlob* blob)
{
    // An id of -1 marks a property the class lacks. Without this test a negative id would match
    // such an entry and change the wrong thing.
    if (id < 0)
        return;
    if (id == outlineProps.texture) {
        SetTexture(text);
    } else if (id == outlineProps.closed) {
        shape.SetClosed(PropertyStream::ParseInt(text.c_str()) > 0);
    } else if (id == outlineProps.sharpness) {
        // If the shape does not accept the text, the method leaves before Rebuild. The width and
        // height below work the same way.
        if (!shape.SetSharpnessText(text, blob))
            return;
    } else if (id == outlineProps.width) {
        if (!shape.SetChannelText(0, text, blob))
            return;
    } else if (id == outlineProps.height) {
        if (!shape.SetChannelText(1, text, blob))
            return;
    } else {
        return;
    }
    Rebuild();
}

void OutlineObject::GetPropertyText(int id, std::string& text, PropBlob* blob)
{
    // Same guard as in SetPropertyText. For an unknown id the text keeps what the caller put in
    // it.
    if (id < 0)
        return;
    if (id == outlineProps.texture)
        text = textureName;
    else if (id == outlineProps.closed)
        text = std::to_string(shape.IsClosed() ? 1 : 0);
    else if (id == outlineProps.sharpness)
        shape.GetSharpnessText(text, blob);
    else if (id == outlineProps.width)
        shape.GetChannelText(0, text, blob);
    else if (id == outlineProps.height)
        shape.GetChannelText(1, text, blob);
}

void OutlineObject::AddLengthToMaterialList(const std::string& category, int nameStringId) const
{
    // A long texture title is cut so that the whole line has at most 511 characters.
    char item[512];
    std::snprintf(item, sizeof(item), "%s (%s)", StringResourceFirstLine(nameStringId).c_str(),
                  FileTitle(textureName).c_str());
    SceneHost::Get().AddMaterialItem(category, item, CurveLength(), 1);
}
