#pragma once

// The catalogue stands on the panels and on the shell (its commands' handlers, the main frame as the dialogs' owner).
#include "app/shell/AppCommands.h"
#include "ui/panels/PropDlg.h"
