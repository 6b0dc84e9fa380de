#pragma once

#include <cstdint>

#include "engine/render/RenderItem.h"

class Model;

// The deferred selection marks of a model: drawn after everything else of the
// pass, with sort key 0. Holds a reference on the model while queued.
class ModelHighlightItem : public RenderItem
{
public:
    ModelHighlightItem(Model* highlighted, uint32_t highlightColor);
    ~ModelHighlightItem() override;

    void Draw(DrawContext& context) override;

    Model* model = nullptr;
    uint32_t color = 0;
};
