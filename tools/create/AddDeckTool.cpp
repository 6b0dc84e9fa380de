/*
 * Turns a drawn outline into a deck, passing the collected points on with the class's defaults.
 */
#include "tools/create/AddDeckTool.h"

#include "objects/structures/decks/Deck.h"

AddDeckTool::AddDeckTool(const ObjectHandle& ownHandle) : AddShapeTool(ownHandle) {}

const AddShapeTool::OutlineRow& AddDeckTool::GetOutlineRow() const
{
    static constexpr OutlineRow kRow{3, kPickWalkable, LineSharpness::One, -1, 2, Closing::Ignored};
    return kRow;
}

Object* AddDeckTool::CreateObject(bool)
{
    auto* deck = CreateClassObject<Deck>();
    if (!deck)
        return nullptr;
    ClassDefaults& defaults = Defaults();
    const std::string texture = defaults.Text(Deck::kPropTexture);
    const float elevation = defaults.Number(Deck::kPropElevation);
    const float boardDir = defaults.Number(Deck::kPropBoardDir);
    const int32_t capStyle = defaults.Integer(Deck::kPropCapStyle, 0);
    // The railing default is a number, not a flag: 1 and 2 both give railings, while 0 and
    // negative values give none.
    const bool railings = defaults.Integer(Deck::kPropRailing, 0) >= 1;
    // The corner sharpness is not passed, since the row fixes it.
    deck->Init(points, texture, elevation, boardDir, capStyle, railings);
    return deck;
}
