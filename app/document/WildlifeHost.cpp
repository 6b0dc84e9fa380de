/*
 * Accepts each new actor unchanged, so the scene keeps it.
 */
#include "app/document/WildlifeHost.h"

template class Seam<WildlifeHost>;

bool WildlifeHost::SetUpActor(Object&)
{
    return true;
}
