/*
 * Ties a grader's outline to the terrain: it answers selection picks on the ground and reports the
 * box whose heights must be worked out again. The bounds member doubles as the record of the area
 * last reported, so RenewBoundsOnTerrain reports it before replacing it. During an edit that
 * report is held back, and EndEdit makes up for it with one rebuild after both edit brackets are
 * closed.
 */
#include "objects/terrain/grading/ShapeGrader.h"

#include <cmath>

#include "app/document/properties/PropList.h"
#include "core/geometry/GeometricQueries.h"
#include "core/geometry/RayQuery.h"
#include "core/io/PropertyStream.h"
#include "core/text/StringResource.h"
#include "engine/outline/Polyline.h"
#include "objects/terrain/Terrain.h"
#include "objects/terrain/grading/AreaGrader.h"
#include "objects/terrain/grading/GradingSupport.h"
#include "objects/terrain/grading/PathGrader.h"
#include "objects/terrain/grading/Slope.h"

namespace {

// The transforms share their first row: the shape moved without turning or scaling.
bool SameFirstRow(const Matrix& a, const Matrix& b)
{
    // The tolerance absorbs rounding but not a real turn: 0.01 radians about the vertical axis
    // already changes _11 by about 0.00005.
    return std::fabs(a._11 - b._11) <= 1e-6f && std::fabs(a._12 - b._12) <= 1e-6f &&
           std::fabs(a._13 - b._13) <= 1e-6f && std::fabs(a._14 - b._14) <= 1e-6f;
}

} // namespace

ShapeGrader::ShapeGrader(const ObjectHandle& ownHandle, bool closed)
    : OutlineOwner(ownHandle, SameFirstRow, closed ? Closing::kClosed : Closing::kOpen)
{
    SetFlag(kFlagCastsShadows, false);
}

ShapeGrader::~ShapeGrader() = default;

void ShapeGrader::PickGround(RayQuery& query)
{
    if (!query.Accepts(this) || query.purpose != RayQuery::kPurposeSelection)
        return;
    Vec3 ground;
    if (!Grading::GroundPointOfRay(SceneTerrain(), query, ground) || !PickOutline().Contains(ground))
        return;
    // The distance runs from the ray's start to the ground point, and the normal is straight up
    // whatever the ground's tilt.
    query.RecordHit(this, ground, Vec3(0.0f, 1.0f, 0.0f), (ground - query.start).Length(), -1, 0);
}

bool ShapeGrader::RenewBoundsOnTerrain()
{
    Terrain* terrain = SceneTerrain();
    if (IsBeingEdited() || (terrain && terrain->IsBeingEdited()))
        return false;
    // The old box goes first, since UpdateBounds overwrites it and the ground the shape has left
    // would otherwise keep its old heights.
    if (Grading::IsValidBox(bounds))
        Grading::InvalidateOnTerrain(bounds);
    UpdateBounds();
    Grading::InvalidateOnTerrain(bounds);
    return true;
}

void ShapeGrader::LoadUpdatePriority(PropertyStream& stream)
{
    stream.ReadUInt("UpdatePriority", updatePriority, updatePriority);
    // Bits outside the band mask survive, so the stored order within the band is kept.
    updatePriority = (updatePriority & ~kBandMask) | kSculptBand;
}

// ---- Object

void ShapeGrader::HitTest(RayQuery& query)
{
    if (!Grading::IsValidBox(bounds))
        return;
    // Only x and z limit the reach, because the ground under the outline may lie well above or
    // below the heights in bounds.
    const Box reach(Vec3(bounds.min.x, -Grading::kProbeReach, bounds.min.z),
                    Vec3(bounds.max.x, Grading::kProbeReach, bounds.max.z));
    if (IntersectRayBox(reach, query.start, query.dir, query.length))
        PickGround(query);
}

// Only picks see a grader's ground.
bool ShapeGrader::ReadyForSharedGroundProbes()
{
    return IsExactly<AreaGrader, PathGrader, Slope>();
}

uint32_t ShapeGrader::GetUpdatePriority() const
{
    return updatePriority;
}

void ShapeGrader::SetUpdatePriority(uint32_t priority)
{
    updatePriority = priority;
}

const Box& ShapeGrader::GetBounds()
{
    return bounds;
}

void ShapeGrader::OnAddedToScene()
{
    Grading::InvalidateOnTerrain(bounds);
}

void ShapeGrader::OnRemovedFromScene()
{
    Grading::InvalidateOnTerrain(bounds);
}

int ShapeGrader::ModifiesTerrain() const
{
    return 1;
}

void ShapeGrader::BeginEdit(int kind)
{
    Object::BeginEdit(kind);
    if (Terrain* terrain = SceneTerrain())
        terrain->BeginEdit(2);
}

void ShapeGrader::EndEdit()
{
    Object::EndEdit();
    if (Terrain* terrain = SceneTerrain())
        terrain->EndEdit();
    // Must come last: a rebuild made while the grader or the terrain is still being edited would
    // leave the terrain untold.
    RebuildChanged();
}
