#pragma once

#include <cstdint>
#include <vector>

#include "core/math/Vec3.h"

// Everything about one control point of an editable outline, as a record of its own: what an undo step keeps of a
// deleted point and what inserting the point again puts back. The outline copies it out of itself (CopyPoint) and
// takes it back whole (InsertPoint).
struct ShapePoint
{
    // The point's index in its outline when it was copied.
    int32_t index = 0;
    // The position in the outline's own (local) coordinates.
    Vec3 position;
    // The point's id, stable while points come and go.
    int32_t id = 0;
    // Corner sharpness, 0 (smooth) to 1 (sharp).
    float sharpness = 0.0f;
    // The point's value in each data channel of the outline, in channel order.
    std::vector<float> channelValues;

    bool operator==(const ShapePoint&) const = default;
};
