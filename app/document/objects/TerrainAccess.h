#pragma once

#include "core/math/Vec3.h"

class Object;

// What the document asks of the landscape's terrain, whose class lives above it: to become the scene's terrain
// (sized by the landscape settings, with its lightmap pass) when the scene made it, to rebuild itself whole from
// the ground-shaping objects (after an open, after a change of the sculpting order), and how large the ground is
// (the cameras are fitted to it). The terrain class derives from this interface as well as from its object base;
// the scene reaches it through Of.
class TerrainAccess
{
public:
    virtual ~TerrainAccess();

    // Makes this the scene's terrain, sizes it by "TerrainSize" and "TerrainRes" and adds its lightmap pass object.
    virtual void AttachToScene() = 0;
    // Marks every cell dirty: the next update outside the walkthrough re-applies every ground-shaping object.
    virtual void InvalidateAll() = 0;
    // The ground's extent in world units: (width, vertical extent, depth).
    virtual Vec3 GetExtent() const = 0;

    // The object as the terrain; null for any other object and for null.
    static TerrainAccess* Of(Object* object);
};
