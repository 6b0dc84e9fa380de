#pragma once

#include "core/geometry/RayQuery.h"
#include "tools/create/AddHostedObjectTool.h"

class DeckStairs;

// Hangs stairs on a deck edge: from the first mouse move a preview of the stairs follows the cursor, set up again
// from the class's defaults at every move and hung on the edge of the deck nearest to the point under the cursor
// (over the ground, other decks and patios), however far. It is drawn and placed only while it hangs on a deck: in
// a landscape without a deck nothing shows and a click adds nothing.
class AddDeckStairsTool : public AddHostedObjectTool
{
public:
    explicit AddDeckStairsTool(const ObjectHandle& handle);

    BRELLOW_CLASS(AddDeckStairsTool, AddHostedObjectTool);

    // The width, largest rise and tread run, the automatic height, the height and the two railings.
    void InitObject(const Vec3& at) override;

    // The preview, when it is stairs.
    DeckStairs* GetStairsPreview() const;
    // The preview hangs on a deck.
    bool IsPreviewAttached() const override;

protected:
    void AttachPreview(const ScreenPoint& point) override;
};
