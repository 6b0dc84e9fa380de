#pragma once

#include <cstdint>

// What the movie writer needs of the camera path it records: whether the path has reached its end, and how many
// frames the whole path gives at a time step. The walkthrough's camera path implements it.
class MovieCameraPath
{
public:
    MovieCameraPath() = default;
    MovieCameraPath(const MovieCameraPath&) = delete;
    MovieCameraPath& operator=(const MovieCameraPath&) = delete;
    virtual ~MovieCameraPath() = default;

    // The path's end has been reached: nothing more is recorded.
    virtual bool IsEndReached() const = 0;
    // Runs the path from its current state in steps of timeStep seconds until its end is reached, puts the state
    // back, and answers the number of steps + 1 (the frames of the whole path at that step).
    virtual int32_t CountFrames(float timeStep) = 0;
};
