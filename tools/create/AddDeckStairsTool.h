#pragma once

#include "core/geometry/RayQuery.h"
#include "tools/create/SingleClickTool.h"

class DeckStairs;

// Hangs stairs on a deck edge: from the first mouse move a preview of the stairs follows the cursor, set up again
// from the class's defaults at every move and hung on the edge of the deck nearest to the point under the cursor
// (over the ground, other decks and patios), however far. It is drawn and placed only while it hangs on a deck: in
// a landscape without a deck nothing shows and a click adds nothing.
class AddDeckStairsTool : public SingleClickTool
{
public:
    // The purpose the host pick runs with.
    static constexpr int kHostPickPurpose = RayQuery::kPurposeGround;

    explicit AddDeckStairsTool(const ObjectHandle& handle);

    BRELLOW_CLASS(AddDeckStairsTool, SingleClickTool);

    // ---- Control ----

    // The preview, only while it hangs on a deck.
    void Draw(DrawContext& context) override;
    // Places the preview when it hangs on a deck; otherwise nothing.
    bool OnLButtonDown(const ScreenPoint& point) override;

    // ---- SingleClickTool ----

    // While a creation is open: the preview (made at the first move and kept while the tool lives) set up again and
    // hung on the nearest deck edge.
    void TrackCursor() override;
    // The width, largest rise and tread run, the automatic height, the height and the two railings.
    void InitObject(const Vec3& at) override;
    uint32_t GetPickMode() const override { return RayQuery::kEverything; }

    // The preview, when it is stairs.
    DeckStairs* GetStairsPreview() const;
    // The preview hangs on a deck.
    bool IsPreviewAttached() const;
};
