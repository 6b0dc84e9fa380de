#pragma once

#include <cstdint>

// A follower of the time of day (the sky's textures, the terrain's shading, and later the lamps): while it exists
// it hears every change of the program settings' time of day, each follower once, in the order they subscribed.
// A class follows by deriving from it; construction subscribes and destruction unsubscribes.
class TimeOfDaySubscriber
{
public:
    TimeOfDaySubscriber();
    virtual ~TimeOfDaySubscriber();
    TimeOfDaySubscriber(const TimeOfDaySubscriber&) = delete;
    TimeOfDaySubscriber& operator=(const TimeOfDaySubscriber&) = delete;

    // The time of day is now the preset of that index.
    virtual void TimeOfDayChanged(int32_t timeOfDay) = 0;

    // Tells every subscriber (the settings call it); one that unsubscribes meanwhile is not told.
    static void NotifyAll(int32_t timeOfDay);
    static int CountSubscribers();
};
