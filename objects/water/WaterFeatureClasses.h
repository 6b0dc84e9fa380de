#pragma once

// Installs the water features placed as models, fountains and waterfalls: their classes and the Test menu's makers.
// Called by InstallObjectClasses.
void InstallWaterFeatureClasses();
