#pragma once

// Registers the panels of the structures family's classes: houses and what hangs on their walls, decks and their stairs. Called by
// InstallPanels.
void InstallStructurePanels();
