#include "engine/render/RenderList.h"

#include <utility>

#include "engine/render/RenderItem.h"

RenderList& RenderList::Get()
{
    static RenderList list;
    return list;
}

void RenderList::Clear()
{
    // Take the entries out first: a destructor that looks at the list sees it
    // empty.
    PtrVector<RenderItem> doomed(std::move(items));
    for (int i = 0; i < doomed.GetCount(); ++i) {
        RenderItem* item = doomed[i];
        if (item && item->lent) {
            item->lent = false;
            doomed[i] = nullptr;
        }
    }
    doomed.DeleteAll();
}

void RenderList::Remove(RenderItem& item)
{
    if (!item.lent)
        return;
    item.lent = false;
    const int at = items.IndexOf(&item);
    if (at < 0)
        return;
    if (flushing)
        items[at] = nullptr;
    else
        items.RemoveAt(at);
}
