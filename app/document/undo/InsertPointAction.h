#pragma once

#include <cstdint>
#include <vector>

#include "app/base/UndoAction.h"
#include "app/document/objects/ControlPointRef.h"
#include "app/document/undo/SelectPointsAction.h"
#include "core/base/ObjectHandle.h"
#include "core/math/Vec3.h"

class Object;

// A control point inserted into an outline where the click's pick ray met it ("Insert Point"). Redo clears the
// point selection and inserts the point through the object's InsertPointAt along the stored ray, so every redo
// inserts it at the same index; Undo deletes that point again and selects the points selected before. An object
// that has gone is skipped.
class InsertPointAction : public UndoAction
{
public:
    static constexpr int kNameStringId = 5010;

    // The object, the click's pick ray (its near and far points) and where it met the outline, and the index the
    // hit asked for (its segment's). The point selection now is remembered.
    InsertPointAction(Object& object, const Vec3& rayStart, const Vec3& rayEnd, const Vec3& hit, int32_t askedIndex);

    void Redo() override;
    void Undo() override;

    // The index of the point the last Redo inserted; -1 when it inserted none.
    int32_t GetInsertedIndex() const { return insertedIndex; }
    int32_t GetAskedIndex() const { return askedIndex; }
    const Vec3& GetHit() const { return hit; }

private:
    ObjectHandle object;
    Vec3 rayStart;
    Vec3 rayEnd;
    Vec3 hit;
    int32_t askedIndex = -1;
    int32_t insertedIndex = -1;
    std::vector<SelectPointsAction::PointHandle> previousPoints;
};
