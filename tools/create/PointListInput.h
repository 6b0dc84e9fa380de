#pragma once

#include <cstdint>

#include "core/math/ScreenPoint.h"
#include "core/math/Vec3.h"

// The keys and the rubber point of the tools that build their object from clicked points (the outlines, the paths
// and the two-point tools), held by each: BACKSPACE takes a point off and ENTER finishes while a creation is open
// (between a finished object and the switch to the Move tool they do nothing), ESC makes the Move tool current at
// once; the rubber point follows the ground under the cursor.
class PointListInput
{
public:
    // What the keys do to the tool's points.
    class Owner
    {
    public:
        // BACKSPACE.
        virtual void RemoveLastPoint() = 0;
        // ENTER.
        virtual void FinishPoints() = 0;

    protected:
        ~Owner() = default;
    };

    explicit PointListInput(Owner& owner);

    // BACKSPACE, ENTER and ESC (after ESC the tool is gone: the caller returns at once). True for the three keys.
    bool OnKeyDown(int virtualKey, bool creating);
    // The ground under the client point, picked in the mode, becomes the rubber point; false on a miss (the rubber
    // point keeps its place).
    bool FollowCursor(const ScreenPoint& point, uint32_t mode);

    const Vec3& GetRubber() const { return rubber; }
    void SetRubber(const Vec3& at) { rubber = at; }

private:
    Owner& owner;
    Vec3 rubber;
};
