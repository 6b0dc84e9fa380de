#pragma once

#include "core/base/PtrVector.h"

class RenderItem;

// The one process-wide queue of render items, shared by every draw context:
// filled while objects draw, emptied by every DrawContext::FlushRenderItems.
// It does not own its entries for good: a flush deletes each item it draws,
// and items still queued when the program ends are not deleted (only the
// storage is freed). Lent items (RenderItem::IsLent) are never deleted here:
// their drawers own them.
class RenderList
{
public:
    RenderList() = default;
    RenderList(const RenderList&) = delete;
    RenderList& operator=(const RenderList&) = delete;

    static RenderList& Get();

    // Deletes the queued items the list owns and lets go of the lent ones.
    void Clear();
    // Takes a lent item out of the queue (its drawer is going away); nothing
    // when it is not queued. During a flush its entry is left empty.
    void Remove(RenderItem& item);

    // The queued items, in the order they were added; an entry is empty only
    // while a flush runs.
    PtrVector<RenderItem> items;
    // True only while DrawContext::FlushRenderItems runs; an item added then
    // is drawn at once instead of being queued.
    bool flushing = false;
};
