#pragma once

#include "platform/seam/Seam.h"

// What the undo stack tells the document after every step: whether the step modifies the landscape, and whether
// the picture must be redrawn (Undo and Redo; a pushed action redraws through the changes it makes). The scene
// installs its own while it exists; until then, and in tests that install nothing, nobody hears.
class UndoHost : public Seam<UndoHost>
{
public:
    // A step was taken. Default: nothing.
    virtual void StepDone(bool modifiesScene, bool redraw);
};

extern template class Seam<UndoHost>;
