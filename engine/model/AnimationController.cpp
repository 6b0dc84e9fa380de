/*
 * Samples one clip for one model without moving its nodes: the results stay in states, which
 * AnimationPlayer::Apply reads. The constructor binds tracks to nodes, and each Update turns
 * running time into clip time and samples every track. Empty states mean there is nothing to play,
 * which both Update and AnimationPlayer::Play test for.
 */
#include "engine/model/AnimationController.h"

#include <cmath>

#include "core/base/FrameClock.h"
#include "core/base/Program.h"
#include "engine/model/AnimationClip.h"
#include "engine/model/Model.h"
#include "engine/model/ModelNode.h"

AnimationController::AnimationController(Model& model, AnimationClip& animationClip, bool loop)
    : startTime(FrameClock::GetRunningTime()), looping(loop)
{
    AssignResource(clip, &animationClip);
    // Use comes before length is copied, because length stays 0 until AnimationClip::Read has set
    // it.
    clip->Use();
    length = clip->length;
    BindToModel(model);
}

AnimationController::~AnimationController()
{
    AssignResource(clip, static_cast<AnimationClip*>(nullptr));
}

bool AnimationController::BindToModel(Model& model)
{
    clip->Use();
    states.assign(clip->tracks.size(), TrackState{});
    for (size_t i = 0; i < clip->tracks.size(); ++i) {
        const AnimationTrack& track = clip->tracks[i];
        ModelNode* node = model.FindNode(track.name);
        if (!node) {
            Program::Log("Error: Animation %s is not compatible with model %s", clip->name.c_str(),
                         model.GetName().c_str());
            // One unmatched track undoes the whole binding, so a clip does not drive just part of
            // a model.
            states.clear();
            return false;
        }
        TrackState& state = states[i];
        state.node = node;
        state.keyIndex = 0;
        if (!track.keys.empty()) {
            state.rotation = track.keys.front().rotation;
            state.translation = track.keys.front().translation;
        }
        state.flipped = track.flipped;
    }
    return true;
}

void AnimationController::SampleTrack(size_t i, float t)
{
    clip->Use();
    if (i >= clip->tracks.size() || i >= states.size())
        return;
    const std::vector<AnimationKey>& keys = clip->tracks[i].keys;
    TrackState& s = states[i];
    const size_t n = keys.size();
    // A track without keys leaves the pose as it is.
    if (n == 0)
        return;

    // Starting from the last key found, the key at or before t.
    size_t c = s.keyIndex < n ? s.keyIndex : 0;
    // The search wraps round once. With keys at 0, 0.5 and 1 s, hint 1 and t = 0.2, it tries keys
    // 1 and 2, then finds key 0, and f becomes 0.4.
    bool found = false;
    for (size_t looked = 0; looked < n; ++looked, c = c + 1 < n ? c + 1 : 0) {
        if (t >= keys[c].time && (c + 1 == n || t < keys[c + 1].time)) {
            found = true;
            break;
        }
    }
    // Before the first key (or at a time no key brackets) the first key holds.
    const AnimationKey* a = &keys[0];
    const AnimationKey* b = &keys[0];
    if (found) {
        s.keyIndex = static_cast<uint32_t>(c);
        a = &keys[c];
        b = c + 1 < n ? &keys[c + 1] : a;
    }
    // From the last key on, a and b are the same key; the added second keeps the divisor from
    // being 0.
    const float bTime = a == b ? a->time + 1.0f : b->time;
    float f = (t - a->time) / (bTime - a->time);
    if (!(f > 0.0f))
        f = 0.0f;
    if (f > 1.0f)
        f = 1.0f;
    if (!found)
        f = 0.0f;

    s.translation = a->translation * (1.0f - f) + b->translation * f;
    s.rotation = SlerpQuaternion(a->rotation, b->rotation, f);
}

bool AnimationController::Update()
{
    if (states.empty())
        return false;
    float t = FrameClock::GetRunningTime() - startTime;
    // A looping 2 s clip is at 1 s after 5 s; the length test avoids fmod by 0, which gives NaN.
    if (looping)
        t = length > 0.0f ? std::fmod(t, length) : 0.0f;
    // Sampling precedes the end test, so a finished clip still leaves its closing pose in states.
    for (size_t i = 0; i < states.size(); ++i)
        SampleTrack(i, t);
    return looping || t < length;
}

float AnimationController::GetTimeLeft() const
{
    if (looping)
        return kForever;
    const float left = length - (FrameClock::GetRunningTime() - startTime);
    return left > 0.0f ? left : 0.0f;
}
