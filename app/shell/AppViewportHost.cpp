/*
 * Passes the viewport's calls on to the scene, the main frame and the application, looked up at
 * each call. OnAccelerator answers true once the key has a command, whatever running it gave.
 */
#include "app/shell/AppViewportHost.h"

#include "app/base/App.h"
#include "app/document/Scene.h"
#include "app/shell/AppWin.h"

void AppViewportHost::DrawScene(DrawContext& context)
{
    if (Scene* scene = Scene::Get())
        scene->DrawScene(context);
}

void AppViewportHost::AfterFrame()
{
    if (Scene* scene = Scene::Get())
        scene->AfterFrame();
}

bool AppViewportHost::OnAccelerator(int qtKey, uint32_t qtModifiers)
{
    AppWin* frame = AppWin::Get();
    return frame && frame->OnAccelerator(qtKey, qtModifiers);
}

void AppViewportHost::DrawFirstFrame()
{
    App::Get().TickForFirstFrame();
}
