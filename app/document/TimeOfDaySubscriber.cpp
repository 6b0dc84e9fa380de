/*
 * Keeps one list of living subscribers, which construction and destruction edit and NotifyAll
 * walks.
 */
#include "app/document/TimeOfDaySubscriber.h"

#include <algorithm>
#include <vector>

namespace {

std::vector<TimeOfDaySubscriber*>& Subscribers()
{
    static std::vector<TimeOfDaySubscriber*> subscribers;
    return subscribers;
}

} // namespace

TimeOfDaySubscriber::TimeOfDaySubscriber()
{
    Subscribers().push_back(this);
}

TimeOfDaySubscriber::~TimeOfDaySubscriber()
{
    std::vector<TimeOfDaySubscriber*>& list = Subscribers();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

void TimeOfDaySubscriber::NotifyAll(int32_t timeOfDay)
{
    // A copy, because a callback may create or destroy subscribers and change the live list; one
    // added meanwhile waits for the next change.
    const std::vector<TimeOfDaySubscriber*> told = Subscribers();
    for (TimeOfDaySubscriber* subscriber : told) {
        const std::vector<TimeOfDaySubscriber*>& now = Subscribers();
        // The copy may still hold a destroyed subscriber, so its address is looked up before it is
        // called.
        if (std::find(now.begin(), now.end(), subscriber) != now.end())
            subscriber->TimeOfDayChanged(timeOfDay);
    }
}

int TimeOfDaySubscriber::CountSubscribers()
{
    return static_cast<int>(Subscribers().size());
}
