/*
 * Looks up the current scene or the application on each call, keeping no pointer between calls.
 */
#include "app/shell/AppDrawHost.h"

#include "app/base/App.h"
#include "app/document/Scene.h"

void AppDrawHost::AddLine(const Vec3& from, const Vec3& to, uint32_t color)
{
    if (Scene* scene = Scene::Get())
        scene->AddLine(from, to, color);
}

FontCache* AppDrawHost::GetFontCache()
{
    return App::Get().GetFontCache();
}
