#pragma once

#include <cstdint>

class Object;

// What the walkthrough asks of a camera path: whether it drives the view (only the active camera does), and
// whether it has played to its end (a recorded movie ends there), and how many frames the whole path gives at a
// time step (the movie counts them before its first frame). The camera-path class derives from this
// interface as well as from its object base; the scene finds camera paths by their class and reaches them through
// Of.
class WalkthroughCamera
{
public:
    virtual ~WalkthroughCamera();

    virtual bool IsActive() const = 0;
    virtual void SetActive(bool on) = 0;
    virtual bool IsPassEnded() const = 0;
    // Runs the path from its current state in steps of timeStep seconds until its end is reached, puts the state
    // back, and answers the number of steps + 1.
    virtual int32_t CountMovieFrames(float timeStep) = 0;

    // The object as a camera path; null for any other object and for null.
    static WalkthroughCamera* Of(Object* object);
};
