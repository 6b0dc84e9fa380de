#pragma once

// Registers the panels of the water family's classes: ponds, streams, rock borders, fountains and waterfalls.
// Called by InstallPanels.
void InstallWaterPanels();
