#pragma once

#include "core/geometry/RayQuery.h"
#include "tools/create/SingleClickTool.h"

class PatioStairs;

// Puts stairs on a patio edge: from the first mouse move a preview of the class's defaults follows the cursor,
// taken onto the edge nearest to the point under the cursor of the nearest patio however far (the house wall tools'
// host placement with patios as the hosts). It is drawn and placed only while it stands on a patio: in a landscape
// without a patio nothing shows and a click adds nothing.
class AddPatioStairsTool : public SingleClickTool
{
public:
    static constexpr int kHostPickPurpose = RayQuery::kPurposeGround;

    explicit AddPatioStairsTool(const ObjectHandle& handle);

    BRELLOW_CLASS(AddPatioStairsTool, SingleClickTool);

    // ---- Control ----

    // The preview, only while it stands on a patio.
    void Draw(DrawContext& context) override;
    // Places the preview when it stands on a patio; otherwise nothing.
    bool OnLButtonDown(const ScreenPoint& point) override;

    // ---- SingleClickTool ----

    // While a creation is open: the preview (made at the first move and kept while the tool lives) set up again
    // from the defaults and taken onto the nearest patio edge.
    void TrackCursor() override;
    // The width, the rise, the run, the automatic height and the height.
    void InitObject(const Vec3& at) override;
    uint32_t GetPickMode() const override { return RayQuery::kEverything; }

    PatioStairs* GetStairsPreview() const;
    bool IsPreviewAttached() const;
};
