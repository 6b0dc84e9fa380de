// A test of an object class may set up a scene.
#include "app/document/Scene.h"
