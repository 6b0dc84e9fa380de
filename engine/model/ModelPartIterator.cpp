/*
 * Flattens a model's node tree into a list at construction and hands out one node per Next call
 * while holding a reference.
 */
#include "engine/model/ModelPartIterator.h"

#include "engine/model/Model.h"
#include "engine/model/ModelNode.h"

ModelPartIterator::ModelPartIterator(Model& walked) : model(walked)
{
    model.AddRef();
    // GetRootNode loads the model when it is not loaded and stamps it.
    AddSubtree(model.GetRootNode());
}

ModelPartIterator::~ModelPartIterator()
{
    model.Release();
}

ModelNode* ModelPartIterator::Next()
{
    if (index >= items.size())
        return nullptr;
    return items[index++];
}

void ModelPartIterator::AddSubtree(ModelNode* node)
{
    // A model without a root leaves the list empty.
    if (!node)
        return;
    items.push_back(node);
    for (ModelNode* child : node->children)
        AddSubtree(child);
}
