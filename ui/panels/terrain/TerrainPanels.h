#pragma once

// Registers the panels of the terrain family's classes: the ground's regions, paths and overlays, the sculpting
// objects, and the edgings and walls. The terrain itself keeps the plain panel. Called by InstallPanels.
void InstallTerrainPanels();
