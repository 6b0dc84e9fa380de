/*
 * Orders queued render items by sort key for the flush.
 */
#include "engine/render/RenderItem.h"

#include <cmath>

RenderItem::~RenderItem() = default;

int RenderItem::CompareForSort(const RenderItem* a, const RenderItem* b)
{
    const float ka = a->sortKey;
    const float kb = b->sortKey;
    const bool naA = std::isnan(ka);
    const bool naB = std::isnan(kb);
    // NaN fails both comparisons below, so without this it would tie with any number.
    if (naA || naB)
        return naA == naB ? 0 : (naA ? -1 : 1);
    if (ka < kb)
        return -1;
    if (ka > kb)
        return 1;
    return 0;
}
