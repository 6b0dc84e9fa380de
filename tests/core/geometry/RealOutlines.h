#pragma once

// Real outlines that nobody here drew (see data/README.md), for the geometry tests: building
// footprints from OpenStreetMap and the outer rings of earcut's test fixtures, in the ground
// plane (x, z).

#include <algorithm>
#include <array>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/math/Vec3.h"
#include "core/math/Vec3List.h"

struct RealRing
{
    std::string name;
    Vec3List outline;
};

// Rings of a data file: a line "name n" (or "name holes n"), then n lines "x z". The earcut
// fixtures come in all sizes; they are scaled by a power of ten to between 100 and 1,000 across,
// the size of what is drawn in a garden, so that the clean-up's tolerance means the same on all.
inline std::vector<RealRing> ReadRings(const std::string& file, bool withHoles, bool scaled)
{
    std::vector<RealRing> rings;
    std::ifstream in(std::string(BRELLOW_SOURCE_DIR) + "/tests/core/geometry/data/" + file);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream header(line);
        RealRing ring;
        int holes = 0, n = 0;
        if (!(header >> ring.name) || (withHoles && !(header >> holes)) || !(header >> n))
            continue;
        std::vector<std::array<double, 2>> points(static_cast<size_t>(n));
        for (auto& p : points)
            in >> p[0] >> p[1];
        std::getline(in, line);
        double scale = 1.0;
        if (scaled && n > 0) {
            double extent = 0.0;
            for (int axis = 0; axis < 2; ++axis) {
                auto [low, high] = std::minmax_element(
                    points.begin(), points.end(), [axis](const auto& a, const auto& b) { return a[axis] < b[axis]; });
                extent = std::max(extent, (*high)[axis] - (*low)[axis]);
            }
            while (extent > 0.0 && extent * scale < 100.0)
                scale *= 10.0;
            while (extent * scale >= 1000.0)
                scale /= 10.0;
        }
        for (const auto& p : points)
            ring.outline.PushBack(Vec3(static_cast<float>(p[0] * scale), 0.0f, static_cast<float>(p[1] * scale)));
        rings.push_back(std::move(ring));
    }
    return rings;
}

inline const std::vector<RealRing>& PolygonRings()
{
    static const std::vector<RealRing> rings = ReadRings("polygon-rings.txt", true, true);
    return rings;
}

inline const std::vector<RealRing>& HouseFootprints()
{
    static const std::vector<RealRing> rings = ReadRings("house-footprints.txt", false, false);
    return rings;
}
