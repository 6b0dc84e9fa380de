#pragma once

#include <memory>

#include "engine/model/AnimationController.h"

class AnimationClip;
class Model;

// Plays clips on one model: the controller that plays, and the one being
// faded in from it when a new clip starts with a blend time. Each animal
// holds one player on its private model copy and updates it once a frame.
class AnimationPlayer
{
public:
    // Takes a reference on the model.
    explicit AnimationPlayer(Model& animated);
    AnimationPlayer(const AnimationPlayer&) = delete;
    AnimationPlayer& operator=(const AnimationPlayer&) = delete;
    // Drops both controllers, releases the model.
    virtual ~AnimationPlayer();

    // Starts the clip, fading from what plays over at most blendTime seconds
    // (at once for 0, or when the clips drive different numbers of nodes). A
    // clip that does not fit the model is refused and what plays goes on.
    void Play(AnimationClip& clip, bool looping, float blendTime);
    // Advances both controllers, poses the model and retires a controller
    // whose fade is over or whose clip has ended; true while something plays.
    bool Update();
    // The time left of the clip being faded in, else of the playing one; 0
    // when nothing plays.
    float GetTimeLeft() const;
    // Whether the playing or faded-in clip has the clip's name (any case).
    bool IsPlaying(const AnimationClip* clip) const;
    // Drops both controllers.
    void Stop();
    // Writes the current pose (blended towards the faded-in clip) into the
    // model's nodes.
    void Apply();

    Model* model = nullptr;
    std::unique_ptr<AnimationController> current;
    std::unique_ptr<AnimationController> next;
    // Running time (seconds) when the fade began, and its length.
    float blendStart = 0.0f;
    float blendDuration = 0.0f;
};
