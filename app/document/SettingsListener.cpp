/*
 * Empty default bodies, so a derived listener overrides only what it needs.
 */
#include "app/document/SettingsListener.h"

template class Seam<SettingsListener>;

void SettingsListener::TimeOfDayChanged(int32_t) {}

void SettingsListener::AutoDimensionsChanged(bool) {}
