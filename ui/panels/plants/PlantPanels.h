#pragma once

// Registers the panels of the plants family's classes: the placed models (accessories, plants, rocks, columns,
// lights), the standing pictures and the hedges. Called by InstallPanels.
void InstallPlantPanels();
