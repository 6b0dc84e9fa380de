/*
 * Supplies the stairs' part of hosted placing: the values they start from, the deck they snap to,
 * and the test whether they hang on one. The shared tracking calls InitObject and then
 * AttachPreview, and draws or places the preview only when IsPreviewAttached agrees.
 */
#include "tools/create/AddDeckStairsTool.h"

#include "app/document/objects/Object.h"
#include "core/base/ClassTable.h"
#include "objects/structures/decks/DeckStairs.h"

AddDeckStairsTool::AddDeckStairsTool(const ObjectHandle& ownHandle) : AddHostedObjectTool(ownHandle) {}

DeckStairs* AddDeckStairsTool::GetStairsPreview() const
{
    return dynamic_cast<DeckStairs*>(GetPreview());
}

bool AddDeckStairsTool::IsPreviewAttached() const
{
    const DeckStairs* stairs = GetStairsPreview();
    return stairs && stairs->HasDeck();
}

// The point is ignored, because the snap to a deck gives the stairs their place afterwards.
void AddDeckStairsTool::InitObject(const Vec3&)
{
    DeckStairs* stairs = GetStairsPreview();
    if (!stairs)
        return;
    // Read in the initialiser's order.
    ClassDefaults& defaults = Defaults();
    const float width = defaults.Number(DeckStairs::kPropWidth);
    const float maxRise = defaults.Number(DeckStairs::kPropMaxRise);
    const float run = defaults.Number(DeckStairs::kPropRun);
    const bool autoHeight = defaults.Flag(DeckStairs::kPropAutoHeight);
    const float height = defaults.Number(DeckStairs::kPropHeight);
    const bool left = defaults.Flag(DeckStairs::kPropLeftRailing);
    const bool right = defaults.Flag(DeckStairs::kPropRightRailing);
    stairs->Init(width, maxRise, run, autoHeight, height, left, right);
}

void AddDeckStairsTool::AttachPreview(const ScreenPoint& at)
{
    // The operation holds a bare pointer, which is enough because PlaceOnHost runs it before
    // returning and does not keep it.
    if (DeckStairs* stairs = GetStairsPreview())
        PlaceOnHost(at, ClassIds::Deck, kHostPickPurpose,
                    [stairs](const Vec3& near) { stairs->SnapToNearestDeck(near); });
}
