/*
 * Carries a model and a mark colour until Draw, taking the model reference through AssignResource
 * and dropping it by assigning null on destruction.
 */
#include "engine/model/ModelHighlightItem.h"

#include "engine/model/Model.h"

ModelHighlightItem::ModelHighlightItem(Model* highlighted, uint32_t highlightColor) : color(highlightColor)
{
    sortKey = 0.0f;
    AssignResource(model, highlighted);
}

ModelHighlightItem::~ModelHighlightItem()
{
    AssignResource(model, static_cast<Model*>(nullptr));
}

void ModelHighlightItem::Draw(DrawContext& context)
{
    if (model)
        model->DrawSelectionMarks(context, color);
}
