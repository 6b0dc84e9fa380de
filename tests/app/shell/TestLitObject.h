#pragma once

#include <functional>
#include <memory>

#include "app/document/objects/Object.h"
#include "core/math/Box.h"
#include "core/math/Matrix.h"
#include "support/TestClass.h"

class LightmapBuilder;
class Model;

// A scene object for the bake's tests: it owns a model and takes part in the lightmap passes as placed models do
// (Model::AddToLightmapBuilder). It is registered after the program's classes, so the program's class ids stay as
// they are. A test may look at each of its passes before the model takes part.
class TestLitObject : public Object
{
public:
    explicit TestLitObject(const ObjectHandle& handle);
    ~TestLitObject() override;

    TEST_CLASS(TestLitObject, Object);
    // The model's bounds (empty without a model).
    const Box& GetBounds() override;
    Matrix GetTransform() override { return Matrix(); }
    void SetTransform(const Matrix&) override {}
    void ComputeLighting(LightingJob& job) override;

    std::unique_ptr<Model> model;
    // Called with the builder at the start of each pass that reaches the object.
    std::function<void(LightmapBuilder&)> onPass;

private:
    Box bounds;
};
