// An object class that reaches the scene's header through another header of the document.
#include "app/document/SceneParts.h"
