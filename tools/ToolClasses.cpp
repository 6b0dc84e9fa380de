/*
 * Fills the creation entries of the class table's tool rows, pairing each class name with a
 * function that makes an instance, so that tools can be created through the table without their
 * types being known there.
 */
#include "tools/ToolClasses.h"

#include "core/base/ClassTable.h"
#include "tools/create/AddAccessoryTool.h"
#include "tools/create/AddPathTool.h"
#include "tools/create/AddRegionTool.h"
#include "tools/points/SubMoveTool.h"
#include "tools/points/SubRotateTool.h"
#include "tools/points/SubScaleTool.h"
#include "tools/points/SubSelectTool.h"
#include "tools/select/SelectTool.h"
#include "tools/transform/MoveTool.h"
#include "tools/transform/RotateTool.h"
#include "tools/transform/ScaleTool.h"
#include "tools/view/LeftDragViewTool.h"

void InstallToolClasses()
{
    // The string picks the row and the template argument picks the type that is made. The compiler
    // cannot compare the two, so they must be kept in step by hand.
    ClassTable::Install("SelectTool", CreateInstance<SelectTool>);
    // A null creator leaves the row unable to make a tool. The same holds for SubTransformTool,
    // CreateTool and AddShapeTool below.
    ClassTable::Install("TransformTool", nullptr);
    ClassTable::Install("MoveTool", CreateInstance<MoveTool>);
    ClassTable::Install("RotateTool", CreateInstance<RotateTool>);
    ClassTable::Install("ScaleTool", CreateInstance<ScaleTool>);
    ClassTable::Install("SubSelectTool", CreateInstance<SubSelectTool>);
    ClassTable::Install("SubTransformTool", nullptr);
    ClassTable::Install("SubMoveTool", CreateInstance<SubMoveTool>);
    ClassTable::Install("SubRotateTool", CreateInstance<SubRotateTool>);
    ClassTable::Install("SubScaleTool", CreateInstance<SubScaleTool>);
    ClassTable::Install("OrbitTool", CreateInstance<OrbitTool>);
    ClassTable::Install("PanTool", CreateInstance<PanTool>);
    ClassTable::Install("ZoomTool", CreateInstance<ZoomTool>);
    ClassTable::Install("CreateTool", nullptr);
    ClassTable::Install("AddAccessoryTool", CreateInstance<AddAccessoryTool>);
    ClassTable::Install("AddShapeTool", nullptr);
    ClassTable::Install("AddRegionTool", CreateInstance<AddRegionTool>);
    ClassTable::Install("AddPathTool", CreateInstance<AddPathTool>);
}
