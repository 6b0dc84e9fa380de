#pragma once

#include <cstdint>

#include "core/math/Box.h"
#include "core/math/Matrix.h"
#include "core/math/Vec2.h"
#include "core/math/Vec3List.h"

class Texture;

// The mask textures of ground regions: 16-bit A4R4G4B4 texels with a full mip chain, 0xFFFF
// (white, opaque) inside the region's outline and 0 outside, so that the region's material blends
// into the ground along the outline. The mask covers the region's bounds at 4 texels per world unit
// (64 to 512 texels a side; half that on devices with reduced texture sizes) inside a one-texel
// transparent frame, kept on every mip level.

// Lets the slot's mask go (the slot is left null). A mask's texture is its region's alone: once the registry's
// reference is all that holds it, its texels are freed at once rather than at the next sweep of idle resources, so
// that the memory of a landscape's thousands of masks is had again by the next landscape opened.
void ReleaseRegionMaskTexture(Texture*& mask);

// The size of a mask and the mapping from world points to texel points.
struct RegionMaskLayout
{
    int32_t width = 0;
    int32_t height = 0;
    // World (x, y, z) to texel (tx, -, ty): the texel point is the (x, z) pair of the transformed point.
    Matrix toTexels;
};

// Points `mask` (a counted slot) at a new 4 x 4 mask texture with a full mip chain, registered
// under "__RegionMask%d__" with the application's next generated-name number.
void CreateRegionMaskTexture(Texture*& mask);
// The mask's size and mapping for the region's bounds (the outline is not read). The region covers
// texel points 1.5 to width - 0.5 and 1.5 to height - 0.5. An extent below 0.000001 maps that axis
// to nothing (scale 0).
void RegionMaskSetup(RegionMaskLayout& layout, const Vec3List& outline, const Box& bounds);
// Recreates the mask at its size for the bounds, fills the outline into level 0 with the smoothing
// passes, rebuilds the lower levels (not on the software device) and clears the frame of every
// level. A region whose bounds have no extent in x or z, or whose outline holds a point that is not
// a finite number, leaves the mask clear.
void RenderRegionMask(Texture* mask, const Vec3List& outline, const Box& bounds, int smoothingPasses);
// Clears level 0 and fills the polygon (texel points) into it: a texel is filled when its centre
// lies inside (left and top edges count, right and bottom edges do not). Fewer than 3 points, or a
// point that is not a finite number, fill nothing. Then the passes of alpha smoothing.
void ScanConvertPolygon(Texture& mask, const Vec2* points, int count, int smoothingPasses);

// Held while a block of records is read. Meanwhile RenderRegionMask on the software device, on the holding thread,
// makes the mask's texture at once but leaves its texels to the end of the outermost batch, which fills every mask
// left to it on worker threads: a landscape's open draws thousands of masks, most of their time spent paging in
// memory never touched before, and each mask is filled alone. A mask drawn again before the end is filled once, from
// its last outline; what every mask holds after the end is what it would hold drawn at once.
class RegionMaskBatch
{
public:
    RegionMaskBatch();
    ~RegionMaskBatch();
    RegionMaskBatch(const RegionMaskBatch&) = delete;
    RegionMaskBatch& operator=(const RegionMaskBatch&) = delete;

    // The threads that fill the masks of a batch, the ending one included; 0: one a core, at most kMostThreads.
    static void SetThreads(int32_t count);
    static constexpr int32_t kMostThreads = 8;
};
