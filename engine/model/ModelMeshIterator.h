#pragma once

#include <cstddef>
#include <vector>

class Mesh;
class Model;

// Walks every mesh of a model's tree: a node's meshes, then those of its
// children, depth first. The model is held (its reference count raised) for
// the iterator's whole life; the meshes are collected once, at construction,
// which loads the model when it is not loaded and stamps it with the
// frame-start time.
class ModelMeshIterator
{
public:
    // The model must not be null.
    explicit ModelMeshIterator(Model& model);
    ModelMeshIterator(const ModelMeshIterator&) = delete;
    ModelMeshIterator& operator=(const ModelMeshIterator&) = delete;
    // Gives the model reference back (that never deletes the model).
    ~ModelMeshIterator();

    // The next mesh, or null at the end (and after it).
    Mesh* Next();

private:
    Model& model;
    std::vector<Mesh*> items;
    size_t index = 0;
};
