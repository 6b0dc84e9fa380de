#pragma once

#include <unordered_set>

class Model;
class ModelNode;

// Takes the part out of the model and deletes it with its subtree, noting every node that went in gone: a list of
// parts collected before may hold nodes under it, which are then passed over rather than read after their deletion.
// Nothing for a part the model does not hold.
void DeleteModelPart(Model& model, ModelNode* part, std::unordered_set<const ModelNode*>& gone);

class Mesh;
struct Matrix;
struct Vec3;

// The centre of the part's first mesh (the average of its vertices) and the normal of its first triangle, in the
// world: the node's own matrix under parent, the accumulated matrix of its parent. The normal is straight up when the
// mesh has no readable triangle; false (nothing set) when the mesh's vertices cannot be read or it has none.
bool ModelPartCentre(ModelNode& node, const Matrix& parent, const Mesh& mesh, Vec3& centre, Vec3& normal);

class ObjectHandle;

// Every mesh of the model that the owner sets up (the water it built into it) takes the sky's environment picture of
// the moment: a sky chosen after the water was built shows on it at the next draw, and the picture it let go is
// released.
void TakeSkyPicture(Model& model, const ObjectHandle& owner);
