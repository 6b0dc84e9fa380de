#pragma once

// Registers the panels of the water family's classes: ponds, streams and rock borders. Called by InstallPanels.
void InstallWaterPanels();
