/*
 * Supplies a lightmap bake with scene data and links its cancel flag to the message pump.
 * CreateProgress stores the caller's flag in the host for as long as the returned display lives,
 * and PumpPendingMessages raises it through that pointer. The scene is looked up afresh on each
 * call, so every answer copes with there being none.
 */
#include "app/document/SceneLightmapHost.h"

#include "app/base/PumpPendingMessages.h"
#include "app/document/Scene.h"
#include "app/document/SceneShell.h"
#include "core/base/ClassTable.h"
#include "engine/effects/LightEffect.h"
#include "engine/lightmap/LightmapBuilder.h"

// A progress display that gives the host its cancel flag back when it ends.
class SceneLightmapHost::TrackedProgress : public LightmapProgress
{
public:
    // Holds a reference to the host's pointer, so the display must end before the host does. Only
    // one should live at a time, because the end of any of them clears the pointer, whichever flag
    // it then holds.
    TrackedProgress(std::unique_ptr<LightmapProgress> shown, bool*& flag, bool* cancelFlag)
        : display(std::move(shown)), hostFlag(flag)
    {
        hostFlag = cancelFlag;
    }
    ~TrackedProgress() override { hostFlag = nullptr; }

    void SetRange(int32_t range) override { display->SetRange(range); }
    void SetPos(int32_t position) override { display->SetPos(position); }

private:
    std::unique_ptr<LightmapProgress> display;
    bool*& hostFlag;
};

std::unique_ptr<LightmapProgress> SceneLightmapHost::CreateProgress(const std::string& caption, bool* flag)
{
    std::unique_ptr<LightmapProgress> display = MakeProgressDisplay(caption, flag);
    // An override of MakeProgressDisplay may return null; the plain display takes its place, since
    // TrackedProgress forwards without checking.
    if (!display)
        display = std::make_unique<LightmapProgress>();
    return std::make_unique<TrackedProgress>(std::move(display), cancelFlag, flag);
}

std::unique_ptr<LightmapProgress> SceneLightmapHost::MakeProgressDisplay(const std::string&, bool*)
{
    return std::make_unique<LightmapProgress>();
}

Box SceneLightmapHost::GetSceneBounds() const
{
    Box bounds;
    if (Scene* scene = Scene::Get())
        scene->GetBounds(bounds, false, true);
    return bounds;
}

void SceneLightmapHost::RunScenePass(LightmapBuilder& builder)
{
    if (Scene* scene = Scene::Get())
        scene->RenderObjects(builder);
}

void SceneLightmapHost::CollectSceneLights(std::vector<LightEffect*>& lights) const
{
    Scene* scene = Scene::Get();
    if (!scene)
        return;
    const EffectList& effects = scene->GetEffects();
    for (int i = 0; i < effects.GetCount(); ++i) {
        Effect* effect = effects.GetAt(i);
        // The class check is what makes the downcast below valid. Lights are appended, so whatever
        // the caller's vector already holds stays.
        if (effect && effect->IsKindOf(ClassIds::LightEffect))
            lights.push_back(static_cast<LightEffect*>(effect));
    }
}

std::string SceneLightmapHost::GetLandscapePath() const
{
    const Scene* scene = Scene::Get();
    return scene ? scene->GetPath() : std::string();
}

void SceneLightmapHost::PumpPendingMessages()
{
    // The leading :: picks the free function; without it the method would call itself. The flag is
    // tested because there may be no live display, or one created with a null flag.
    if (!::PumpPendingMessages() && cancelFlag)
        *cancelFlag = true;
}

void SceneLightmapHost::BeginWaitCursor()
{
    SceneShell::Get().BeginWaitCursor();
}

void SceneLightmapHost::EndWaitCursor()
{
    SceneShell::Get().EndWaitCursor();
}
