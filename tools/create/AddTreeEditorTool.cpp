#include "tools/create/AddTreeEditorTool.h"

#include "objects/plants/designers/TreeEditor.h"

namespace {

// Both tools stand their designer (a shrub designer is a tree designer) at the point and grow it there.
void PlaceDesigner(Object* preview, const Vec3& at)
{
    if (auto* designer = dynamic_cast<TreeEditor*>(preview))
        designer->Place(at);
}

} // namespace

AddTreeEditorTool::AddTreeEditorTool(const ObjectHandle& ownHandle) : SingleClickTool(ownHandle) {}

void AddTreeEditorTool::InitObject(const Vec3& at)
{
    PlaceDesigner(GetPreview(), at);
}

AddShrubEditorTool::AddShrubEditorTool(const ObjectHandle& ownHandle) : SingleClickTool(ownHandle) {}

void AddShrubEditorTool::InitObject(const Vec3& at)
{
    PlaceDesigner(GetPreview(), at);
}
