/*
 * Answers for the program's windows while no shell of theirs is installed: requests do nothing,
 * questions answer false or null, and a finished movie is logged. The one part with state is the
 * view block of a landscape file, carried from one file to the next. LoadViewSettings fills
 * viewValues and viewMode from the stream and SaveViewSettings writes them out under the same
 * keys, so a change of keys must be made in both.
 */
#include "app/document/SceneShell.h"

#include "core/base/Program.h"

#include "app/document/objects/PropertyPanel.h"

#include <algorithm>
#include <cstdio>

#include "core/io/PropertyStream.h"
#include "core/math/Vec3.h"

// The instantiation that the extern template declaration in the header refers to.
template class Seam<SceneShell>;

void SceneShell::MarkViewportDirty() {}
void SceneShell::RedrawViewport() {}
void SceneShell::UpdateCommandUI() {}
void SceneShell::ShowEditorControls() {}
void SceneShell::HideEditorControls() {}

void SceneShell::MinimizeMainFrame() {}
bool SceneShell::SaveFramePlacement(std::vector<uint8_t>&)
{
    return false;
}
void SceneShell::RestoreFramePlacement(const std::vector<uint8_t>&) {}
void SceneShell::BeginWaitCursor() {}
void SceneShell::EndWaitCursor() {}
void SceneShell::SetViewCursor(int) {}
void SceneShell::FitCamerasToTerrain(Object*) {}
void SceneShell::ShowHelp(int) {}

bool SceneShell::LoadViewSettings(PropertyStream& stream)
{
    // Without the first camera's key the block counts as absent, and the stored cameras and mode
    // stay as they were.
    if (!stream.SeekKey("[ViewSettings 0]"))
        return false;
    for (int camera = 0; camera < 2; ++camera) {
        char key[32];
        std::snprintf(key, sizeof key, "[ViewSettings %d]", camera);
        char value[8];
        // A camera whose key cannot be read keeps its six values; the loop still goes on to the
        // next.
        if (!stream.ReadValue(key, value, sizeof value))
            continue;
        // Six floats per camera, eye then target: camera 1 has its eye at 6 to 8 and its target at
        // 9 to 11.
        float* values = viewValues.data() + camera * 6;
        Vec3 eye(values[0], values[1], values[2]);
        Vec3 at(values[3], values[4], values[5]);
        stream.ReadVector("Eye", eye, eye);
        stream.ReadVector("At", at, at);
        const float read[6] = {eye.x, eye.y, eye.z, at.x, at.y, at.z};
        std::copy(read, read + 6, values);
    }
    stream.ReadInt("ViewSetting", viewMode, viewMode);
    return true;
}

void SceneShell::SaveViewSettings(PropertyStream& stream)
{
    for (int camera = 0; camera < 2; ++camera) {
        char key[32];
        std::snprintf(key, sizeof key, "[ViewSettings %d]", camera);
        const float* values = viewValues.data() + camera * 6;
        stream.WriteValue(key, "");
        stream.WriteVector("Eye", Vec3(values[0], values[1], values[2]));
        stream.WriteVector("At", Vec3(values[3], values[4], values[5]));
    }
    stream.WriteInt("ViewSetting", viewMode);
}

bool SceneShell::PromptSaveLandscape(std::string&)
{
    return false;
}

bool SceneShell::PromptSaveModel(std::string&, const std::string&)
{
    return false;
}

void SceneShell::ShowMovieDone(const std::string& path)
{
    Program::Log("Movie written: %s", path.c_str());
}

PropertyPanel* SceneShell::GetPanel()
{
    return nullptr;
}

void SceneShell::SetPanel(std::unique_ptr<PropertyPanel>) {}

std::unique_ptr<PropertyPanel> SceneShell::CreateEmptyPanel()
{
    return nullptr;
}

std::unique_ptr<PropertyPanel> SceneShell::CreateMultiTypePanel(const std::vector<Object*>&)
{
    return nullptr;
}

bool SceneShell::GetViewLens(ViewLens&)
{
    return false;
}

bool SceneShell::IsViewTopDown()
{
    return false;
}

void SceneShell::SetViewEyeAndTarget(const Vec3&, const Vec3&) {}
