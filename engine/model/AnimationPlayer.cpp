/*
 * Holds up to two controllers, the clip that plays and the one fading in, and writes their mixed
 * pose into the model's nodes. Play fills the slots; Update samples both, applies the pose and
 * only then drops or promotes a controller. next is set only while current is, and moves into
 * current when the fade ends.
 */
#include "engine/model/AnimationPlayer.h"

#include "core/base/FrameClock.h"
#include "core/math/Matrix.h"
#include "core/text/TextUtils.h"
#include "engine/model/AnimationClip.h"
#include "engine/model/Model.h"
#include "engine/model/ModelNode.h"

namespace {

// Below this a blend time counts as none.
constexpr float kNoBlend = 0.000001f;

} // namespace

AnimationPlayer::AnimationPlayer(Model& animated)
{
    AssignResource(model, &animated);
}

AnimationPlayer::~AnimationPlayer()
{
    // The controllers' states point at the model's nodes, so they go before the reference on the
    // model.
    Stop();
    AssignResource(model, static_cast<Model*>(nullptr));
}

void AnimationPlayer::Play(AnimationClip& clip, bool looping, float blendTime)
{
    auto c = std::make_unique<AnimationController>(*model, clip, looping);
    if (c->states.empty())
        return;
    // Clips of different shape never blend.
    if (current && current->states.size() != c->states.size())
        blendTime = 0.0f;
    // Without a blend the playing clip is dropped, or replaced by the target of a running fade.
    // The negated test makes a NaN time count as no blend.
    if (!(blendTime >= kNoBlend))
        current = std::move(next);
    if (!current) {
        current = std::move(c);
        Update();
        return;
    }
    // A fade in progress is cut short: its target becomes the clip faded from.
    if (next)
        current = std::move(next);
    next = std::move(c);
    blendStart = FrameClock::GetRunningTime();
    // The fade is capped by the clip it leaves: 0.5 s asked for with 0.2 s left gives 0.2 s.
    blendDuration = std::min(blendTime, current->GetTimeLeft());
}

bool AnimationPlayer::Update()
{
    if (!current)
        return false;
    bool currentDone = !current->Update();
    const bool nextDone = !next || !next->Update();
    if (next && blendStart + blendDuration <= FrameClock::GetRunningTime())
        currentDone = true;
    // Applied before the swap below, so a clip that ends in this update still shows its closing
    // pose.
    Apply();
    if (nextDone)
        next.reset();
    if (currentDone) {
        current = std::move(next);
        blendStart = 0.0f;
    }
    return current != nullptr;
}

void AnimationPlayer::Apply()
{
    if (!current)
        return;
    const bool blending = next && next->states.size() == current->states.size();
    float w = 0.0f;
    if (next) {
        // A fade begun at 10 s and lasting 0.5 s has weight 0.2 at 10.1 s; a zero duration goes
        // straight to 1 instead of dividing.
        w = blendDuration > 0.0f ? (FrameClock::GetRunningTime() - blendStart) / blendDuration : 1.0f;
        if (!(w > 0.0f))
            w = 0.0f;
        if (w > 1.0f)
            w = 1.0f;
    }
    for (size_t i = 0; i < current->states.size(); ++i) {
        const TrackState& state = current->states[i];
        if (!state.node)
            continue;
        Vec3 p = state.translation;
        Quaternion q = state.rotation;
        if (blending) {
            const TrackState& target = next->states[i];
            p = p * (1.0f - w) + target.translation * w;
            q = SlerpQuaternion(q, target.rotation, w);
        }
        Matrix m = MatrixFromQuaternion(q);
        if (state.flipped)
            m.ScaleXYZ(-1.0f, -1.0f, -1.0f);
        // The position is stored after the flip, which therefore leaves it unchanged. During a
        // blend the flip is still that of current.
        m._41 = p.x;
        m._42 = p.y;
        m._43 = p.z;
        state.node->SetTransform(m);
    }
}

float AnimationPlayer::GetTimeLeft() const
{
    if (next)
        return next->GetTimeLeft();
    if (current)
        return current->GetTimeLeft();
    return 0.0f;
}

bool AnimationPlayer::IsPlaying(const AnimationClip* clip) const
{
    if (!clip)
        return false;
    for (const AnimationController* c : {current.get(), next.get()}) {
        if (c && c->clip && EqualsNoCase(c->clip->name, clip->name))
            return true;
    }
    return false;
}

void AnimationPlayer::Stop()
{
    // The nodes are not touched, so the model keeps its last pose.
    current.reset();
    next.reset();
    blendStart = 0.0f;
    blendDuration = 0.0f;
}
