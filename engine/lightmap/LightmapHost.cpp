#include "engine/lightmap/LightmapHost.h"

namespace {

LightmapHost defaultHost;
LightmapHost* installedHost = nullptr;

} // namespace

LightmapProgress::~LightmapProgress() = default;

void LightmapProgress::SetRange(int32_t) {}

void LightmapProgress::SetPos(int32_t) {}

LightmapHost::~LightmapHost() = default;

LightmapHost& LightmapHost::Get()
{
    return installedHost ? *installedHost : defaultHost;
}

LightmapHost* LightmapHost::Install(LightmapHost* host)
{
    LightmapHost* previous = installedHost;
    installedHost = host == &defaultHost ? nullptr : host;
    return previous;
}

Box LightmapHost::GetSceneBounds() const
{
    return Box();
}

void LightmapHost::RunScenePass(LightmapBuilder&) {}

void LightmapHost::CollectSceneLights(std::vector<LightEffect*>&) const {}

std::string LightmapHost::GetLandscapePath() const
{
    return std::string();
}

std::unique_ptr<LightmapProgress> LightmapHost::CreateProgress(const std::string&, bool*)
{
    return std::make_unique<LightmapProgress>();
}

void LightmapHost::PumpPendingMessages() {}

void LightmapHost::ShowWaitCursor() {}

void LightmapHost::HideWaitCursor() {}
