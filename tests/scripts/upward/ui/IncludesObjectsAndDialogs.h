#pragma once

// A panel stands on the objects, the toolkit and the dialogs.
#include "app/controls/Toggle.h"
#include "app/dialogs/ProgressDlg.h"
#include "objects/plants/Plant.h"
