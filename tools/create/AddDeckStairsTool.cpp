#include "tools/create/AddDeckStairsTool.h"

#include "app/document/objects/Object.h"
#include "core/base/ClassTable.h"
#include "objects/structures/decks/DeckStairs.h"
#include "tools/create/AddWallObjectTool.h"

AddDeckStairsTool::AddDeckStairsTool(const ObjectHandle& ownHandle) : SingleClickTool(ownHandle) {}

DeckStairs* AddDeckStairsTool::GetStairsPreview() const
{
    return dynamic_cast<DeckStairs*>(GetPreview());
}

bool AddDeckStairsTool::IsPreviewAttached() const
{
    const DeckStairs* stairs = GetStairsPreview();
    return stairs && stairs->HasDeck();
}

void AddDeckStairsTool::Draw(DrawContext& context)
{
    if (IsPreviewAttached())
        GetPreview()->Draw(context);
}

bool AddDeckStairsTool::OnLButtonDown(const ScreenPoint& at)
{
    if (CreateTool::OnLButtonDown(at))
        return true;
    TrackCursor();
    if (!IsPreviewAttached())
        return true;
    Object* object = GetPreview();
    if (previewEditing)
        object->EndEdit();
    previewEditing = false;
    preview = ObjectHandle();
    OnPlacing(object);
    Finish(object);
    return true;
}

void AddDeckStairsTool::TrackCursor()
{
    if (!creating)
        return;
    if (!GetPreview()) {
        CreateObject();
        Object* object = GetPreview();
        if (!object)
            return;
        // Set up outside its edit, then held in the edit while it follows the cursor.
        InitObject(Vec3(0.0f, 0.0f, 0.0f));
        object->BeginEdit(kPreviewEditKind);
        previewEditing = true;
    } else {
        InitObject(Vec3(0.0f, 0.0f, 0.0f));
    }
    DeckStairs* stairs = GetStairsPreview();
    if (!stairs)
        return;
    AddWallObjectTool::PlaceOnHost(point, ClassIds::Deck, kHostPickPurpose,
                                   [stairs](const Vec3& near) { stairs->SnapToNearestDeck(near); });
}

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
