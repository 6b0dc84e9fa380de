/*
 * Reuses the path tool's drawing and makes a Stream from its inherited points, sharpness and
 * widths.
 */
#include "tools/create/AddStreamTool.h"

#include "objects/water/Stream.h"

AddStreamTool::AddStreamTool(const ObjectHandle& ownHandle) : AddPathTool(ownHandle) {}

Object* AddStreamTool::CreateObject()
{
    auto* stream = CreateClassObject<Stream>();
    if (!stream)
        return nullptr;
    stream->Init(points, sharpness, widths);
    return stream;
}
