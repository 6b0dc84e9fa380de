/*
 * Reads the objects of a style file into the caller's list and then treats them as one group. Load
 * fills the vector that Outlines and Move take, and BoundsOf measures what Outlines returns. No
 * state is kept here between calls, so the caller holds both the list and the vector.
 */
#include "catalog/wizards/StyleObjects.h"

#include <cmath>

#include "app/base/App.h"
#include "app/document/Scene.h"
#include "app/document/objects/Object.h"
#include "app/document/objects/SceneObjectList.h"
#include "app/document/objects/Shape.h"
#include "core/io/DataFileSystem.h"
#include "core/io/MemoryDataStream.h"
#include "core/io/PropertyStream.h"
#include "core/text/PathUtils.h"

namespace {

bool IsFinite(const Vec3& p)
{
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

} // namespace

StyleObjects::Read StyleObjects::Load(const std::string& path, SceneObjectList& list, bool checkVersion,
                                      std::vector<Object*>& objects)
{
    // Cleared before anything can fail, so after NotOpened or BadVersion the caller has an empty
    // vector, not the previous style's objects.
    objects.clear();
    DataFileSystem* files = DataFileSystem::Get();
    std::unique_ptr<MemoryDataStream> file;
    // Only files of the data folders are read as styles.
    if (files && !path.empty() && IsDataFolderName(path))
        file = files->Open(path, false);
    if (!file) {
        App::ErrorBox(kErrorOpeningStringId, path.c_str());
        return Read::NotOpened;
    }
    PropertyStream stream(file.get());
    const uint32_t version = stream.ReadFileVersion();
    // Without checkVersion the version is still read from the stream, but any value is accepted.
    if (checkVersion && (version < 200 || version > 202)) {
        App::ErrorBox(kInvalidFileStringId, path.c_str());
        return Read::BadVersion;
    }
    Scene* scene = Scene::Get();
    SceneObjectList::LoadTarget target;
    target.sceneObjects = scene ? &scene->GetObjects() : nullptr;
    // A style never brings ground or sky of its own.
    target.hasTerrain = true;
    target.hasSkybox = true;
    objects = list.Load(stream, target);
    return Read::Loaded;
}

std::vector<Vec3List> StyleObjects::Outlines(const std::vector<Object*>& objects, int firstClass, int secondClass,
                                             std::vector<int>* kinds, bool both)
{
    std::vector<Vec3List> outlines;
    if (kinds)
        kinds->clear();
    auto gather = [&](int classId, int kind) {
        for (Object* object : objects) {
            // A class id of 0 matches nothing, so a caller can pass 0 for a class it does not
            // want.
            if (!classId || !object->IsKindOf(classId))
                continue;
            Shape* shape = object->GetShape();
            if (!shape)
                continue;
            Vec3List points;
            for (int i = 0; i < shape->GetNumPoints(); ++i)
                if (const Vec3 p = shape->GetPoint(i); IsFinite(p))
                    points.PushBack(p);
            // Skipped before either push, so kinds stays index for index with outlines.
            if (points.Size() == 0)
                continue;
            outlines.push_back(std::move(points));
            if (kinds)
                kinds->push_back(kind);
        }
    };
    gather(firstClass, 0);
    // Two objects of the first class and three of the second give kinds 0, 0, or with both 0, 0,
    // 1, 1, 1.
    if (both || outlines.empty())
        gather(secondClass, 1);
    return outlines;
}

Box StyleObjects::BoundsOf(const std::vector<Vec3List>& outlines)
{
    Box box;
    for (const Vec3List& outline : outlines)
        box.ExtendByPoints(outline);
    return box;
}

void StyleObjects::Move(const std::vector<Object*>& objects, const Vec3& offset)
{
    if (!IsFinite(offset) || objects.empty())
        return;
    SceneObjectList group;
    for (Object* object : objects)
        group.Add(object);
    group.MoveAll(offset);
    // The temporary list lets go of the objects before it is destroyed.
    group.Clear();
}
