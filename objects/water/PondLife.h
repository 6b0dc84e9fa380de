#pragma once

#include <memory>

#include "platform/seam/Seam.h"

class DrawContext;
class Pond;

// What a pond keeps of the walkthrough's fish and floating food: a list that the pond makes when the walkthrough is
// prepared, steps and draws while the pond draws, and deletes when the walkthrough ends (deleting it removes its
// fish and food).
class PondLife
{
public:
    virtual ~PondLife();

    // One more step of every fish of the list (the scene's update pass steps them too).
    virtual void Step() = 0;
    // Draws every fish of the list.
    virtual void DrawFish(DrawContext& context) = 0;
};

// Where a pond gets its list: the walkthrough's wildlife installs the maker; until then ponds get none.
class PondLifeMaker : public Seam<PondLifeMaker>
{
public:
    // A new list for the pond, filled with its fish. Default: none.
    virtual std::unique_ptr<PondLife> MakeLife(Pond& pond);
};

extern template class Seam<PondLifeMaker>;
