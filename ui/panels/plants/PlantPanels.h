#pragma once

// Registers the panels of the plants family's classes: the placed models (accessories, plants, rocks, columns,
// lights) and the standing pictures. Called by InstallPanels.
void InstallPlantPanels();
