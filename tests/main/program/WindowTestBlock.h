#pragma once

#include <string>

#include "app/document/objects/Object.h"
#include "core/math/Box.h"
#include "core/math/Matrix.h"
#include "core/math/Vec3.h"
#include "tests/support/TestClass.h"

// A block standing on the ground for the window tests of the tools: a box of half-size extent around its position,
// drawn as its wireframe, picked by its box and framed on the screen by its corners in the current view. It moves,
// turns and scales as the base class does (its transform is its position). Registered after the program's classes
// under the name "WindowTestBlock".
class WindowTestBlock : public Object
{
public:
    explicit WindowTestBlock(const ObjectHandle& handle);

    TEST_CLASS(WindowTestBlock, Object);

    void Draw(DrawContext& context) override;
    void HitTest(RayQuery& query) override;
    bool IsPickBoundedByBox() const override { return true; }
    bool GetScreenRect(ScreenRect& rect) override;
    const Box& GetBounds() override;
    Matrix GetTransform() override;
    void SetTransform(const Matrix& transform) override;

    std::string name;
    Vec3 position;
    Vec3 extent{10.0f, 10.0f, 10.0f};

private:
    Box box;
};
