#pragma once

#include <unordered_set>

class Model;
class ModelNode;

// Takes the part out of the model and deletes it with its subtree, noting every node that went in gone: a list of
// parts collected before may hold nodes under it, which are then passed over rather than read after their deletion.
// Nothing for a part the model does not hold.
void DeleteModelPart(Model& model, ModelNode* part, std::unordered_set<const ModelNode*>& gone);
