#include "engine/model/ModelMeshIterator.h"

#include "engine/model/Model.h"

ModelMeshIterator::ModelMeshIterator(Model& walked) : model(walked)
{
    model.AddRef();
    // CollectMeshes loads the model when it is not loaded and stamps it.
    model.CollectMeshes(items);
}

ModelMeshIterator::~ModelMeshIterator()
{
    model.Release();
}

Mesh* ModelMeshIterator::Next()
{
    if (index >= items.size())
        return nullptr;
    return items[index++];
}
