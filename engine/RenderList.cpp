/*
 * Hands out the one render list, created on the first call.
 */
#include "engine/RenderList.h"

#include "engine/RenderItem.h"

RenderList& RenderList::Get()
{
    static RenderList list;
    return list;
}
