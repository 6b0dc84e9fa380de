// Fuzzes the landscape file's "[Settings]" block reader with one file's text:
// whatever it holds, the values that index tables stay in range and the block
// writes back.

#include "app/document/Settings.h"
#include "core/io/MemoryDataStream.h"
#include "core/io/PropertyStream.h"
#include "platform/settings/MemorySettingsStore.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static MemorySettingsStore store;
    static Settings settings(store);
    settings.Reset();
    MemoryDataStream input;
    if (size > 0 && !input.SetData(data, static_cast<uint32_t>(size)))
        return 0;
    PropertyStream reader(&input);
    settings.Load(reader);
    if (settings.GetTimeOfDay() < 0 || settings.GetTimeOfDay() > 5 || settings.GetWindAmount() < 0 ||
        settings.GetWindAmount() > 3 || settings.shadowQuality < 0 || settings.shadowQuality > 3 ||
        settings.wildlifeAmount < 0 || settings.wildlifeAmount > 3 || (settings.GetGridColor() >> 24) != 0xC0u)
        std::abort();
    (void)settings.GetSunDirection();
    (void)settings.GetAmbientSound(true);

    MemoryDataStream output;
    if (!output.Allocate(1u << 16))
        std::abort();
    PropertyStream writer(&output);
    if (!settings.Save(writer))
        std::abort();
    return 0;
}
