/*
 * Turns a finished path drawing into a path grader, supplying the grader's own width and sharpness
 * to the base's preview.
 */
#include "tools/create/AddPathGraderTool.h"

#include "objects/terrain/grading/PathGrader.h"

AddPathGraderTool::AddPathGraderTool(const ObjectHandle& ownHandle) : AddPathTool(ownHandle) {}

Object* AddPathGraderTool::CreateObject()
{
    auto* grader = CreateClassObject<PathGrader>();
    if (!grader)
        return nullptr;
    // One equal height per point; FinishPath refreshes sharpness and widths just before this call,
    // so all the lists match the points.
    const std::vector<float> heights(static_cast<size_t>(points.Size()), Defaults().Number(PathGrader::kPropHeight));
    grader->Init(points, sharpness, widths, heights);
    return grader;
}

float AddPathGraderTool::GetDefaultWidth()
{
    return Defaults().Number(PathGrader::kPropWidth);
}

float AddPathGraderTool::GetDefaultSharpness()
{
    return Defaults().Share(PathGrader::kPropSharpness);
}
