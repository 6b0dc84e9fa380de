#pragma once

#include <cstdint>

#include "platform/seam/Seam.h"

// What the program's settings tell the scene when a value it follows changes: the time of day (the sky takes the
// preset) and whether dimension objects are shown. Only the program's settings (Settings::Get) tell it. The scene
// installs its own while it exists; until then, and in tests that install nothing, nobody listens.
class SettingsListener : public Seam<SettingsListener>
{
public:
    // The time of day changed to the preset. Default: nothing.
    virtual void TimeOfDayChanged(int32_t timeOfDay);
    // Dimension objects are shown (true) or joined the hidden classes. Default: nothing.
    virtual void AutoDimensionsChanged(bool shown);
};

extern template class Seam<SettingsListener>;
