// An object class that includes the scene's header instead of asking SceneHost.
#include "app/document/Scene.h"
