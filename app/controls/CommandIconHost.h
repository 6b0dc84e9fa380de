#pragma once

#include "platform/seam/Seam.h"

class Bitmap;

// Where the skin finds a command's toolbar icon (UISkin::MakeCommandIcon): the main frame answers from its button
// table, its icon strip (two 39 x 36 cells a command: the icon and its disabled form) and the strip's mask (blue =
// weight). The default host knows no icon.
class CommandIconHost : public Seam<CommandIconHost>
{
public:
    // The image index of the command in the strip; -1 when it has none.
    virtual int FindButtonImage(int commandId);
    // The strip and its mask; null when there are none.
    virtual const Bitmap* IconStrip();
    virtual const Bitmap* IconMask();
};

extern template class Seam<CommandIconHost>;
