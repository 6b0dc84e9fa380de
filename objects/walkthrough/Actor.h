#pragma once

#include <memory>
#include <string>

#include "app/document/objects/Object.h"
#include "core/math/Box.h"

class AnimationClip;
class AnimationPlayer;
class Model;

// A creature of the walkthrough: a scene object with one animated model of its own, made when the walkthrough
// starts (or, for fish food, when the user throws it) and removed when it stops. It is never written to a file, the
// clipboard or an undo record, never selected, never edited and takes no part in the lightmaps.
class Actor : public Object
{
public:
    explicit Actor(const ObjectHandle& ownHandle);
    ~Actor() override;
    Actor(const Actor&) = delete;
    Actor& operator=(const Actor&) = delete;

    BRELLOW_CLASS(Actor, Object);

    // ---- Control ----

    // The model, unless the view draws boxes only.
    void Draw(DrawContext& context) override;
    // The animation steps; each kind calls this first and then moves its model.
    void Update() override;
    // An actor has no keys.
    void Load(PropertyStream&) override {}
    void Save(PropertyStream&) override {}

    // ---- Object ----

    const Box& GetBounds() override;
    // The matrix of the model's root node.
    Matrix GetTransform() override;
    // Actors place themselves.
    void SetTransform(const Matrix&) override {}

    // A private copy of the model file (each actor animates its own node tree), kept out of the walkthrough's
    // captured background, with a new animation player over it. Called once while the actor is set up.
    void SetModel(const std::string& fileName);
    Model* GetModel() const { return model; }
    AnimationPlayer* GetPlayer() const { return player.get(); }

protected:
    // The model's root node takes the matrix.
    void PlaceModel(const Matrix& matrix);
    // The clip of the file; null without a resource registry.
    static AnimationClip* LoadClip(const std::string& fileName);

    Model* model = nullptr;
    std::unique_ptr<AnimationPlayer> player;

private:
    Box bounds;
};
