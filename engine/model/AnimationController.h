#pragma once

#include <cstdint>
#include <vector>

#include "core/math/Vec3.h"
#include "engine/model/Quaternion.h"

class AnimationClip;
class Model;
class ModelNode;

// The sampled pose of one track: the node it drives, the key found last (a
// search hint) and the rotation and translation at the last sampled time.
struct TrackState
{
    ModelNode* node = nullptr;
    uint32_t keyIndex = 0;
    Quaternion rotation;
    Vec3 translation;
    bool flipped = false;
};

// One clip bound to one model: a track state per track of the clip, each
// bound to the model node of the track's name, sampled at the application's
// running time since the controller was made.
class AnimationController
{
public:
    // The time left of a looping controller.
    static constexpr float kForever = 9999999.0f;

    // Takes a reference on the clip, loads it and binds it to the model; a
    // binding that fails leaves the controller without states.
    AnimationController(Model& model, AnimationClip& animationClip, bool loop);
    AnimationController(const AnimationController&) = delete;
    AnimationController& operator=(const AnimationController&) = delete;
    virtual ~AnimationController();

    // One state per track, each on the model node of the track's name. A
    // track naming no node of the model is logged and leaves no states.
    bool BindToModel(Model& model);
    // Samples track i at clip time t into its state.
    void SampleTrack(size_t i, float t);
    // Samples every track at the current clip time; false once a
    // non-looping clip has reached its end (or without states).
    bool Update();
    // kForever for a looping controller; else what is left of the clip.
    float GetTimeLeft() const;

    AnimationClip* clip = nullptr;
    std::vector<TrackState> states;
    // Running time (seconds) when the controller was made.
    float startTime = 0.0f;
    // The clip's length in seconds.
    float length = 0.0f;
    bool looping = false;
};
