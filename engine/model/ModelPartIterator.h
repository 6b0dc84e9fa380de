#pragma once

#include <cstddef>
#include <vector>

class Model;
class ModelNode;

// Walks every node of a model's tree, root first, depth first (a node, then
// each child's subtree in order). The model is held (its reference count
// raised) for the iterator's whole life, so it cannot be unloaded during the
// walk; the nodes are collected once, at construction, which loads the model
// when it is not loaded and stamps it with the frame-start time.
class ModelPartIterator
{
public:
    // The model must not be null.
    explicit ModelPartIterator(Model& model);
    ModelPartIterator(const ModelPartIterator&) = delete;
    ModelPartIterator& operator=(const ModelPartIterator&) = delete;
    // Gives the model reference back (that never deletes the model).
    ~ModelPartIterator();

    // The next node, or null at the end (and after it).
    ModelNode* Next();

private:
    void AddSubtree(ModelNode* node);

    Model& model;
    std::vector<ModelNode*> items;
    size_t index = 0;
};
