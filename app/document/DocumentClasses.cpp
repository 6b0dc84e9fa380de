#include "app/document/DocumentClasses.h"

#include "app/document/Scene.h"
#include "app/document/objects/Group.h"
#include "app/document/Skybox.h"
#include "app/document/objects/Object.h"
#include "app/document/tools/Tool.h"
#include "core/base/ClassTable.h"

void InstallDocumentClasses()
{
    // The base of every scene object is abstract: its row creates nothing, but its class initialisation builds the
    // default list every object class starts its own from.
    ClassTable::Install("Object", nullptr, Object::InitClass);
    ClassTable::Install("Scene", CreateInstance<Scene>);
    ClassTable::Install("Group", CreateInstance<Group>, Group::InitClass);
    ClassTable::Install("Skybox", CreateInstance<Skybox>);
    // The base of the editing tools is abstract.
    ClassTable::Install("Tool", nullptr);
}
