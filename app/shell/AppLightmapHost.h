#pragma once

#include "app/document/SceneLightmapHost.h"

// The program's lightmap host: the scene's answers, and the bake's progress shown in the progress dialog (Cancel
// only when the bake gives a cancel flag; the main frame disabled while it is open). Installed once the scene
// exists, taken out at teardown.
class AppLightmapHost : public SceneLightmapHost
{
protected:
    std::unique_ptr<LightmapProgress> MakeProgressDisplay(const std::string& caption, bool* cancel) override;
};
