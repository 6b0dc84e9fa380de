#include "core/geometry/GroundHeightHost.h"

namespace {

GroundHeightHost defaultHost;
GroundHeightHost* installedHost = nullptr;

} // namespace

GroundHeightHost::~GroundHeightHost() = default;

GroundHeightHost& GroundHeightHost::Get()
{
    return installedHost ? *installedHost : defaultHost;
}

GroundHeightHost* GroundHeightHost::Install(GroundHeightHost* host)
{
    GroundHeightHost* previous = installedHost;
    installedHost = host == &defaultHost ? nullptr : host;
    return previous;
}

float GroundHeightHost::GroundHeight(const Vec3& point, int mode)
{
    if (mode >= kTerrain && mode <= kEverything)
        return 0.0f;
    return point.y;
}
