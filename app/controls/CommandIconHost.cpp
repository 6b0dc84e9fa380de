/*
 * Gives fallback answers for a host without icons: -1 for an index, null for bitmaps.
 */
#include "app/controls/CommandIconHost.h"

template class Seam<CommandIconHost>;

int CommandIconHost::FindButtonImage(int)
{
    return -1;
}

const Bitmap* CommandIconHost::IconStrip()
{
    return nullptr;
}

const Bitmap* CommandIconHost::IconMask()
{
    return nullptr;
}
