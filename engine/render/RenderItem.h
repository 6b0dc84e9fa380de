#pragma once

class DrawContext;

// A deferred draw command: drawing that must happen after everything else of
// a pass, in depth order (transparent meshes, coronas, water, particles,
// highlights). The drawer allocates an item on the heap, gives it its sort key
// and hands it to DrawContext::AddRenderItem, which owns it from then on; the
// flush draws the items from the largest key to the smallest and deletes each
// after drawing it. A drawer that queues every frame may instead keep one item
// of its own and lend it (DrawContext::AddKeptRenderItem), so that its frames
// allocate nothing.
class RenderItem
{
public:
    RenderItem() = default;
    RenderItem(const RenderItem&) = delete;
    RenderItem& operator=(const RenderItem&) = delete;
    virtual ~RenderItem();

    virtual void Draw(DrawContext& context) = 0;

    // -1 when a's key is smaller, +1 when it is larger, else 0. A key that is
    // not a number counts as smaller than every number and equal to another
    // such key, so the order stays consistent for the sort.
    static int CompareForSort(const RenderItem* a, const RenderItem* b);

    // Set by the creator: a mesh uses the view-space depth of its first
    // vertex, so the largest key (the farthest mesh) is drawn first.
    float sortKey = 0.0f;

    // True while the item is lent to the render list: queued there, but owned
    // by its drawer, so the list never deletes it.
    bool IsLent() const { return lent; }

private:
    friend class DrawContext;
    friend class RenderList;
    bool lent = false;
};
