#include "engine/draw/DrawHost.h"

namespace {

DrawHost defaultHost;
DrawHost* installedHost = nullptr;

} // namespace

DrawHost::~DrawHost() = default;

DrawHost& DrawHost::Get()
{
    return installedHost ? *installedHost : defaultHost;
}

DrawHost* DrawHost::Install(DrawHost* host)
{
    DrawHost* previous = installedHost;
    installedHost = host == &defaultHost ? nullptr : host;
    return previous;
}

void DrawHost::AddLine(const Vec3&, const Vec3&, uint32_t) {}

FontCache* DrawHost::GetFontCache()
{
    return nullptr;
}
