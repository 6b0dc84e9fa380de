#pragma once

#include <cstdint>

class Object;
class SceneObjectList;

// Walks the objects of the current scene in update order (the order in which the scene updates them each frame):
// the usual way for objects, tools, panels and lists to visit every scene object. It lives for one walk, copies
// nothing and holds nothing: the list's length is read afresh at every step, so objects appended during a walk
// are visited, and when an object at or before the current position leaves the list, the object that moves into
// its place is skipped. Without a current scene the walk is empty.
class SceneObjectIterator
{
public:
    // At the start of the current scene's list.
    SceneObjectIterator();
    // At the start of a given list (a temporary list of copied objects, tests).
    explicit SceneObjectIterator(const SceneObjectList* objectList);

    // The next entry of the update order, as stored, or null at the end (and after it).
    Object* Next();
    // The next entry that is an object (null entries are passed over); null at the end.
    Object* NextSceneObject();
    // The next wildlife object (birds, butterflies, fish, their food); null at the end.
    Object* NextActor();
    // The next walkthrough camera path; null at the end.
    Object* NextLiveviewCamera();

private:
    // The next object of the class (or of a class derived from it).
    Object* NextOfClass(int classId);

    int32_t index = 0;
    const SceneObjectList* list;
};
