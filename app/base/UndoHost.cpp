/*
 * The silent default listener and the seam's one explicit instantiation.
 */
#include "app/base/UndoHost.h"

template class Seam<UndoHost>;

void UndoHost::StepDone(bool, bool) {}
