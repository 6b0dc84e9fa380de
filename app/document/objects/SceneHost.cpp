#include "app/document/objects/SceneHost.h"

namespace {

SceneHost defaultHost;
SceneHost* installedHost = nullptr;

} // namespace

SceneHost::~SceneHost() = default;

SceneHost& SceneHost::Get()
{
    return installedHost ? *installedHost : defaultHost;
}

SceneHost* SceneHost::Install(SceneHost* host)
{
    SceneHost* previous = installedHost;
    installedHost = host == &defaultHost ? nullptr : host;
    return previous;
}

void SceneHost::SelectionChanged() {}

void SceneHost::ObjectChanged(Object&) {}
