#pragma once

#include <cstddef>
#include <deque>

#include "core/base/Control.h"

// The requests that controls queue for other controls during a frame (a
// finished add tool asking the scene for the Move tool), delivered by the
// application at the start of the next frame in the order they were queued.
class DeferredControlMessages
{
public:
    DeferredControlMessages() = default;
    DeferredControlMessages(const DeferredControlMessages&) = delete;
    DeferredControlMessages& operator=(const DeferredControlMessages&) = delete;

    // Appends a request.
    void Add(const ControlMessage& message) { queue.push_back(message); }
    // Hands each request queued before this call, in order, to its target's
    // HandleRequest when the target still resolves (a request for a control
    // that is gone is dropped), then removes them. A request queued while they
    // are delivered stays for the next call.
    void Deliver();

    size_t GetCount() const { return queue.size(); }
    const ControlMessage& At(size_t index) const { return queue[index]; }
    void Clear() { queue.clear(); }

private:
    std::deque<ControlMessage> queue;
};
