#pragma once

#include "core/math/Vec3.h"
#include "platform/seam/Seam.h"

// How the curve builders and the outline drawing lay points onto the ground: the height of the
// ground under a point in one of the ground modes of the scene queries. The scene installs its own
// host once it exists; until then (and in tests that install nothing) the default host answers as
// a program without a scene, where every probe ray misses.
class GroundHeightHost : public Seam<GroundHeightHost>
{
public:
    // Ground modes.
    static constexpr int kKeepHeight = 0; // the point's own height
    static constexpr int kTerrain = 1;    // the terrain alone
    static constexpr int kWalkways = 2;   // the terrain, patios and patio stairs
    static constexpr int kEverything = 3; // the terrain and every object

    // The height of the ground under the point's x and z. Mode 0 and modes other than 1 to 3 give the
    // point's own height; modes 1 to 3 give the height of the surface hit, or 0 when nothing is hit
    // (the default host hits nothing).
    virtual float GroundHeight(const Vec3& point, int mode);
};

extern template class Seam<GroundHeightHost>;
