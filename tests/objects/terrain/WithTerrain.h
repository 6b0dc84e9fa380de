#pragma once

#include <stdexcept>
#include <vector>

#include "app/document/Scene.h"
#include "app/document/objects/Object.h"
#include "objects/terrain/Terrain.h"

// The helpers of a scene fixture whose landscape has its terrain: the terrain at hand, frames until it has caught up,
// and the scene's objects of a class.
template <class Fixture>
class WithTerrain : public Fixture
{
protected:
    // The scene's terrain; a scene without one fails the test.
    Terrain& Ground()
    {
        auto* ground = dynamic_cast<Terrain*>(this->scene->GetTerrain());
        if (!ground)
            throw std::runtime_error("the scene has no terrain");
        return *ground;
    }
    // Frames until nothing is pending.
    void Settle()
    {
        this->scene->Update();
        this->scene->Update();
    }
    // Objects of the class in the scene, in their update order.
    template <class T = Object>
    std::vector<T*> OfClass(int classId)
    {
        std::vector<T*> found;
        for (int i = 0; i < this->scene->GetObjects().GetCount(); ++i)
            if (Object* object = this->scene->GetObjects().GetUpdateObject(i); object->IsKindOf(classId))
                found.push_back(static_cast<T*>(object));
        return found;
    }
};
