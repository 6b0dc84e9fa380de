/*
 * Enters the structure classes in the class table by name, each with its initializer and, where
 * instances can be made, a creator. Three of the wall objects also get a maker for the Test menu.
 * The table entries let other code create an object from a class name without knowing its type.
 */
#include "objects/structures/StructureClasses.h"

#include "app/document/TestRowFactories.h"
#include "core/base/ClassTable.h"
#include "core/base/ObjectTable.h"
#include "objects/structures/annotations/Compass.h"
#include "objects/structures/annotations/Dimension.h"
#include "objects/structures/annotations/Text.h"
#include "objects/structures/buildings/Building.h"
#include "objects/structures/buildings/WallObjectKinds.h"
#include "objects/structures/patios/Patio.h"
#include "objects/structures/patios/PatioStairs.h"
#include "objects/structures/decks/Deck.h"
#include "objects/structures/decks/DeckStairs.h"
#include "objects/structures/fences/Fence.h"
#include "objects/structures/fences/FenceGate.h"
#include "objects/structures/LotBoundary.h"

// A new structure class needs its line here before it can be created by name. The text is the key
// under which the class is found, so changing one breaks every lookup that still uses the old
// name.
void InstallStructureClasses()
{
    // Houses.
    ClassTable::Install("Building", CreateInstance<Building>, Building::InitClass);
    // What hangs on their walls.
    ClassTable::Install("WallObject", nullptr, WallObject::InitClass);
    // These are the concrete kinds of wall object. WallObject above is installed with a null
    // creator, so it has an initializer but cannot be instantiated through the table.
    ClassTable::Install("Window", CreateInstance<Window>, Window::InitClass);
    ClassTable::Install("Door", CreateInstance<Door>, Door::InitClass);
    ClassTable::Install("BuildingLight", CreateInstance<BuildingLight>, BuildingLight::InitClass);
    // Decks and the stairs on their edges.
    ClassTable::Install("Deck", CreateInstance<Deck>, Deck::InitClass);
    ClassTable::Install("DeckStairs", CreateInstance<DeckStairs>, DeckStairs::InitClass);
    // Fences, the gates that stand in them, and the property line.
    ClassTable::Install("Fence", CreateInstance<Fence>, Fence::InitClass);
    ClassTable::Install("FenceGate", CreateInstance<FenceGate>, FenceGate::InitClass);
    ClassTable::Install("LotBoundary", CreateInstance<LotBoundary>, LotBoundary::InitClass);
    // The keys are the same names the classes were installed under above.
    TestRowFactories::Register("Window", Window::MakeForTestRow);
    TestRowFactories::Register("Door", Door::MakeForTestRow);
    TestRowFactories::Register("BuildingLight", BuildingLight::MakeForTestRow);
    // Paved patios and the stairs on their edges.
    ClassTable::Install("Patio", CreateInstance<Patio>, Patio::InitClass);
    ClassTable::Install("PatioStairs", CreateInstance<PatioStairs>, PatioStairs::InitClass);
    // The plan's annotations: the scene's north arrow, dimension lines and text labels.
    ClassTable::Install("Compass", CreateInstance<Compass>, Compass::InitClass);
    ClassTable::Install("Dimension", CreateInstance<Dimension>, Dimension::InitClass);
    ClassTable::Install("Text", CreateInstance<Text>, Text::InitClass);
}
