#pragma once

#include "core/geometry/RayQuery.h"
#include "tools/create/AddHostedObjectTool.h"

class PatioStairs;

// Puts stairs on a patio edge: from the first mouse move a preview of the class's defaults follows the cursor,
// taken onto the edge nearest to the point under the cursor of the nearest patio however far (the house wall tools'
// host placement with patios as the hosts). It is drawn and placed only while it stands on a patio: in a landscape
// without a patio nothing shows and a click adds nothing.
class AddPatioStairsTool : public AddHostedObjectTool
{
public:
    explicit AddPatioStairsTool(const ObjectHandle& handle);

    BRELLOW_CLASS(AddPatioStairsTool, AddHostedObjectTool);

    // The width, the rise, the run, the automatic height and the height.
    void InitObject(const Vec3& at) override;

    PatioStairs* GetStairsPreview() const;
    // The preview stands on a patio.
    bool IsPreviewAttached() const override;

protected:
    void AttachPreview(const ScreenPoint& point) override;
};
