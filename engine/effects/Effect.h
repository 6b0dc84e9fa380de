#pragma once

#include "core/base/Control.h"
#include "core/base/ObjectHandle.h"

class DrawContext;

// The base of the walkthrough's small live things: lamps with their glow, particle sprays, water
// ripples and positional sounds. An effect is made through the application's object table (so it
// has a handle), usually by the effect library from a definition file, adopted by the scene for
// an owning object, advanced once a frame by Simulate and drawn while the walkthrough runs. It is
// never saved. The class is abstract: each kind of effect supplies its drawing and its Simulate.
class Effect : public Control
{
public:
    explicit Effect(const ObjectHandle& handle);
    ~Effect() override;

    // Every concrete effect draws (or deliberately draws nothing).
    void Draw(DrawContext& context) override = 0;
    BRELLOW_CLASS(Effect, Control);

    // Advances the effect by the application's current time step and running time; false when the
    // effect has ended and is to be deleted.
    virtual bool Simulate() = 0;
    // Stores active; what an inactive effect does is its own business.
    virtual void SetActive(bool isActive);

    // The scene object that owns the effect (set when the scene adopts it); none at first.
    ObjectHandle owner;
    bool active = true;
};
