#include "screensaver/SaverSettings.h"

#include <algorithm>

#include "platform/settings/SettingsStore.h"

namespace {

std::string FileKey(size_t n)
{
    return "File " + std::to_string(n);
}

} // namespace

SaverSettings SaverSettings::Load(SettingsStore& store)
{
    SaverSettings settings;
    settings.volume = std::clamp(store.GetInt(kGroup, "Volume", settings.volume), 0, 100);
    settings.mute = store.GetInt(kGroup, "Mute", settings.mute ? 1 : 0) != 0;
    settings.sequential = store.GetInt(kGroup, "Sequential", settings.sequential ? 1 : 0) != 0;
    for (size_t n = 0;; ++n) {
        const std::string path = store.GetString(kGroup, FileKey(n), "");
        if (path.empty())
            break;
        settings.movies.push_back(path);
    }
    return settings;
}

bool SaverSettings::Save(SettingsStore& store) const
{
    bool ok = store.SetInt(kGroup, "Volume", volume);
    ok = store.SetInt(kGroup, "Mute", mute ? 1 : 0) && ok;
    ok = store.SetInt(kGroup, "Sequential", sequential ? 1 : 0) && ok;
    for (size_t n = 0; n < movies.size(); ++n)
        ok = store.SetString(kGroup, FileKey(n), movies[n]) && ok;
    for (size_t n = movies.size(); store.RemoveValue(kGroup, FileKey(n)); ++n) {
    }
    return ok;
}

int32_t SaverSettings::Attenuation(int32_t volume, bool mute)
{
    if (mute)
        return -10000;
    return (std::clamp(volume, 0, 100) - 100) * 4000 / 100;
}
