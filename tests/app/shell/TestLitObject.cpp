/*
 * Lets a test put a model through the lightmap passes, with the test's own hook run ahead of the
 * model.
 */
#include "tests/app/shell/TestLitObject.h"

#include "engine/lightmap/LightmapBuilder.h"
#include "engine/model/Model.h"

TestLitObject::TestLitObject(const ObjectHandle& ownHandle) : Object(ownHandle) {}

TestLitObject::~TestLitObject() = default;

const Box& TestLitObject::GetBounds()
{
    bounds = model ? model->GetBounds() : Box();
    return bounds;
}

void TestLitObject::ComputeLighting(LightingJob& job)
{
    auto* builder = dynamic_cast<LightmapBuilder*>(&job);
    if (!builder)
        return;
    if (onPass)
        onPass(*builder);
    // Tested after the hook, so a hook that cancels the build keeps the model out.
    if (model && !builder->IsCancelled())
        model->AddToLightmapBuilder(*builder);
}
