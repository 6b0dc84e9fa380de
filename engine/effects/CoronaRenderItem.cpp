/*
 * Hands a queued corona to its own Render with the stored alpha; a null corona draws nothing.
 */
#include "engine/effects/CoronaRenderItem.h"

#include "engine/effects/Corona.h"

CoronaRenderItem::CoronaRenderItem(Corona* glow, float a) : corona(glow), alpha(a)
{
    sortKey = 0.0f;
}

void CoronaRenderItem::Draw(DrawContext& context)
{
    if (corona)
        corona->Render(context, alpha);
}
