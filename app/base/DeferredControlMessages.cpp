#include "app/base/DeferredControlMessages.h"

#include "core/base/TickPath.h"

BRELLOW_TICK_PATH void DeferredControlMessages::Deliver()
{
    const size_t count = queue.size();
    if (count == 0)
        return;
    for (size_t i = 0; i < count; ++i) {
        // A copy: HandleRequest may queue more, which can move the entries.
        const ControlMessage message = queue[i];
        if (Control* target = message.target.Resolve())
            target->HandleRequest(message);
    }
    queue.erase(queue.begin(), queue.begin() + static_cast<std::ptrdiff_t>(count));
}
