/*
 * Inert default bodies, so that a subclass overrides only what it needs; CreateProgress still
 * hands back a real display, so its caller can use the result without a null check.
 */
#include "engine/lightmap/LightmapHost.h"

LightmapProgress::~LightmapProgress() = default;

void LightmapProgress::SetRange(int32_t) {}

void LightmapProgress::SetPos(int32_t) {}

// The single instantiation behind the header's extern template declaration; without it, users of
// the seam would not link.
template class Seam<LightmapHost>;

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

void LightmapHost::BeginWaitCursor() {}

void LightmapHost::EndWaitCursor() {}
