#pragma once

#include <cstdint>
#include <vector>

#include "app/base/UndoAction.h"
#include "app/document/objects/ControlPointRef.h"
#include "core/base/ObjectHandle.h"

// A change of the control-point selection ("Select"): Redo selects exactly the second list of points, Undo
// exactly the first. Points of objects that have gone are left out. It does not modify the landscape.
class SelectPointsAction : public UndoAction
{
public:
    static constexpr int kNameStringId = 5006;

    // A point kept across frames: its object's handle and the point's index.
    struct PointHandle
    {
        ObjectHandle object;
        int32_t index = 0;
    };

    SelectPointsAction(const std::vector<ControlPointRef>& first, const std::vector<ControlPointRef>& second);

    void Redo() override;
    void Undo() override;
    bool ModifiesScene() const override;

    static std::vector<PointHandle> HandlesOf(const std::vector<ControlPointRef>& points);
    // The points whose objects still resolve, in order.
    static std::vector<ControlPointRef> Resolve(const std::vector<PointHandle>& points);

private:
    std::vector<PointHandle> firstPoints;
    std::vector<PointHandle> secondPoints;
};
