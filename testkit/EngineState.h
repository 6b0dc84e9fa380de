#pragma once

#include "core/base/FrameClock.h"
#include "core/base/ObjectTable.h"
#include "core/base/Program.h"
#include "engine/device/DeviceObjects.h"
#include "engine/resources/Resources.h"

// Returns the engine's program-wide state to its start: an empty object table
// with serial numbers from 1, the frame clock and the generated names at 0, no
// device-object hooks, not terminating. The resource registries are kept.
inline void ResetEngineState()
{
    ObjectTable::Get().Reset();
    FrameClock::Reset();
    Resources::Get().ResetGeneratedNames();
    DeviceObjects::ClearHooks();
    Program::SetTerminating(false);
}
