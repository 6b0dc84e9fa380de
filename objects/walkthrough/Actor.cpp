/*
 * Gives a walkthrough object one model instance with an animation player over it and keeps both in
 * step. SetModel has to succeed before there is anything to draw, animate or place; until then the
 * methods simply do nothing or return defaults. Update advances the clip, and PlaceModel then
 * moves the root node.
 */
#include "objects/walkthrough/Actor.h"

#include "app/document/Settings.h"
#include "core/io/Resource.h"
#include "engine/model/AnimationPlayer.h"
#include "engine/model/Model.h"
#include "engine/model/ModelNode.h"
#include "engine/resources/Resources.h"

Actor::Actor(const ObjectHandle& ownHandle) : Object(ownHandle)
{
    // Never saved, and out of both lightmap passes.
    SetFlag(kFlagPersistent | kFlagReceivesLightmaps | kFlagCastsShadows, false);
}

Actor::~Actor()
{
    // The player was built over the model, so it goes first; SetModel keeps the same order when it
    // replaces a model.
    player.reset();
    AssignResource(model, static_cast<Model*>(nullptr));
}

void Actor::Draw(DrawContext& context)
{
    const Settings* settings = Settings::Get();
    if (!model || (settings && (settings->drawingFlags & Settings::kDrawBoxesOnly)))
        return;
    model->Draw(context);
}

void Actor::Update()
{
    if (player)
        player->Update();
}

const Box& Actor::GetBounds()
{
    // Computed afresh on each call, so the returned reference shows the new box after the next
    // call.
    bounds = model ? model->GetBounds() : Box();
    return bounds;
}

Matrix Actor::GetTransform()
{
    ModelNode* root = model ? model->GetRootNode() : nullptr;
    return root ? root->matrix : Matrix();
}

void Actor::SetModel(const std::string& fileName)
{
    if (!Resources::Get().GetRegistry(Resources::RegistryKind::Models))
        return;
    player.reset();
    AssignResource(model, Resources::GetModelInstance(fileName, ""));
    if (!model)
        return;
    model->SetDynamic(true, true);
    player = std::make_unique<AnimationPlayer>(*model);
}

void Actor::PlaceModel(const Matrix& matrix)
{
    if (ModelNode* root = model ? model->GetRootNode() : nullptr)
        root->SetTransform(matrix);
    NoteBoundsChanged();
}

AnimationClip* Actor::LoadClip(const std::string& fileName)
{
    if (!Resources::Get().GetRegistry(Resources::RegistryKind::Animations))
        return nullptr;
    return Resources::GetAnimation(fileName);
}
