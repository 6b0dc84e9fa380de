#include "objects/water/ModelParts.h"

#include <vector>

#include "engine/model/Model.h"
#include "engine/model/ModelNode.h"

void DeleteModelPart(Model& model, ModelNode* part, std::unordered_set<const ModelNode*>& gone)
{
    if (!part || gone.count(part) || !model.RemoveNode(part))
        return;
    std::vector<const ModelNode*> stack{part};
    while (!stack.empty()) {
        const ModelNode* node = stack.back();
        stack.pop_back();
        gone.insert(node);
        for (int i = 0; i < node->children.GetCount(); ++i)
            if (node->children[i])
                stack.push_back(node->children[i]);
    }
    delete part;
}
