#pragma once

// Registers the panels of the walkthrough family's classes: camera paths. Called by InstallPanels.
void InstallWalkthroughPanels();
