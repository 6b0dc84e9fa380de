#pragma once

class Object;

// What the document asks of the landscape's north arrow, whose class lives above it: to become the scene's compass
// and build itself from the settings when the scene made it or opened it, and to stand again beside the ground after
// the ground's size changed. The compass class derives from this interface as well as from its object base; the
// scene and the dialogs that resize the ground reach it through Of.
class CompassAccess
{
public:
    virtual ~CompassAccess();

    // Makes this the scene's compass and rebuilds it from the settings' position, size and angle.
    virtual void AttachToScene() = 0;
    // Sets the settings' position beside the terrain (past its far x edge, halfway along z); the next rebuild
    // takes it.
    virtual void ResetPosition() = 0;
    // Rebuilds from the settings (after they were read from a landscape).
    virtual void Rebuild() = 0;

    // The object as the compass; null for any other object and for null.
    static CompassAccess* Of(Object* object);
};
