#pragma once

#include "engine/render/RenderItem.h"

class Corona;

// A corona queued for the late drawing of its frame with the alpha it is to be drawn with (sort key 0). The
// corona is not owned: it lives through the frame.
class CoronaRenderItem : public RenderItem
{
public:
    CoronaRenderItem(Corona* corona, float alpha);

    void Draw(DrawContext& context) override;

    Corona* corona;
    float alpha;
};
