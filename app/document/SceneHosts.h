#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/base/DocumentOpener.h"
#include "app/base/UndoHost.h"
#include "app/document/Scene.h"
#include "app/document/SettingsListener.h"
#include "app/document/objects/SceneHost.h"
#include "core/base/LogHost.h"
#include "engine/window/LiveviewHost.h"

// The scene's answers to the layers that ask it: the objects (SceneHost), the walkthrough window (LiveviewHost), the
// settings (SettingsListener), the undo stack (UndoHost), the log (LogHost) and the application's windows that open
// files (DocumentOpener). The scene makes it once its effect library has loaded and holds it until its own end; it
// is installed as each of those hosts for its life. A question the objects add to SceneHost is answered here.
class Scene::Host : public SceneHost,
                    public LiveviewHost,
                    public SettingsListener,
                    public UndoHost,
                    public LogHost,
                    public DocumentOpener
{
public:
    explicit Host(Scene& owner);
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    void SelectionChanged() override;
    void ObjectChanged(Object& object) override;
    bool IsWalkthroughRunning() const override;
    bool IsSubObjectMode() const override;
    bool IsClassHidden(int32_t classId) const override;
    void DeleteObjectLater(Object& object) override;
    void AddObjectLater(Object& object) override;
    bool HasObject(const Object& object) const override;
    Object* GetTerrain() const override;
    void SetTerrain(Object& terrain) override;
    void TerrainChanged() override;
    bool IsRecordingMovie() const override;
    uint32_t GetFileVersion() const override;
    void AddSceneDependent(Control& control) override;
    void GetObjectsInUpdateOrder(std::vector<Object*>& out) const override;
    void GetObjectsOfKindInUpdateOrder(int classId, std::vector<Object*>& out) const override;
    void DrawBackPicture(DrawContext& context) override;
    bool IsTerrainChanged() const override;
    bool IsOpening() const override;
    void AddMaterialItem(const std::string& category, const std::string& item, float quantity,
                         int32_t unitKind) override;
    Effect* CreateEffect(const std::string& name, const Vec3& position, const Vec3& direction, Object& owner) override;
    bool AttachEffect(Effect& effect, Control* owner) override;
    void RemoveEffectsOf(const Object& object) override;
    PerchList* GetPerchList() const override;
    void GetSceneBounds(Box& out) const override;
    // Closing the walkthrough window ends the walkthrough; its system keys minimise the main frame.
    void StopWalkthrough() override;
    void MinimizeMainFrame() override;
    // A step of the undo stack marks the document modified or not, and may ask for a redraw.
    void StepDone(bool modifiesScene, bool redraw) override;
    // While the walkthrough runs the log keeps its lines in the buffer (writing to disk would stall frames),
    // unless a fatal error is being reported.
    bool HoldFlush() override;
    // Dropped files and the command line reach the scene's one open path.
    bool OpenDocumentFile(const std::string& path) override;
    // The "Dimensions" setting hides the dimension objects' class or shows it again.
    void AutoDimensionsChanged(bool shown) override;

private:
    Scene& scene;
    // The installations, ended in the reverse order of their start when the host goes.
    ScopedInstall<SceneHost> sceneHostInstall;
    ScopedInstall<LiveviewHost> liveviewHostInstall;
    ScopedInstall<SettingsListener> settingsListenerInstall;
    ScopedInstall<UndoHost> undoHostInstall;
    ScopedInstall<LogHost> logHostInstall;
    ScopedInstall<DocumentOpener> documentOpenerInstall;
};
