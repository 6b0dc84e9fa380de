#include "engine/render/RenderList.h"

#include "engine/render/RenderItem.h"

RenderList& RenderList::Get()
{
    static RenderList list;
    return list;
}
