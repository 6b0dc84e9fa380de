#pragma once

#include "app/document/objects/Object.h"
#include "app/document/objects/Shape.h"
#include "core/math/Matrix.h"
#include "core/math/ScreenRect.h"
#include "core/math/Vec3List.h"

// What every object drawn along an editable outline answers the same way (ground areas and paths, the graders drawn
// from a shape, the edgings, walls and borders built along one): the outline itself, its transform, the point
// operations' change and the screen rectangle. A class names how a new transform counts (a move, or a change that
// rebuilds it all), whether its outline stays closed or open after an edit, and what it rebuilds; it writes no
// forwarder of its own. It is no class of the class table: a class built on it names it as its base in its class
// identity and is a kind of Object alone.
class OutlineOwner : public Object
{
public:
    // Whether the transform after only moved the outline that the transform before placed (no turn, no scale), so
    // the class may keep what a move does not change. Null: every new transform is a change.
    using MovedOnlyRule = bool (*)(const Matrix& before, const Matrix& after);
    // What the point operations leave of the outline's closed flag: the flag as it is, always closed, always open.
    enum class Closing
    {
        kAsEdited,
        kClosed,
        kOpen,
    };

    ~OutlineOwner() override;

    // ---- Object ----

    Shape* GetShape() override { return &shape; }
    Matrix GetTransform() override;
    // Stores the transform on the outline, then RebuildMoved when the class's rule counts it a move, else
    // RebuildChanged.
    void SetTransform(const Matrix& transform) override;
    // The closed flag as the class keeps it, then RebuildChanged.
    void OnShapeChanged() override;
    // The rectangle of ScreenOutline's points in the current view; false when it has none or lies off the view.
    bool GetScreenRect(ScreenRect& rect) override;

protected:
    OutlineOwner(const ObjectHandle& handle, MovedOnlyRule movedOnly, Closing closing);

    // The rebuild after a change of the outline's points or a transform that is no move.
    virtual void RebuildChanged() = 0;
    // The rebuild after a transform that only moved the outline: by default that of a change.
    virtual void RebuildMoved();
    // The points whose screen rectangle is the object's: by default the outline's curve.
    virtual const Vec3List& ScreenOutline();

    Shape shape;

private:
    MovedOnlyRule movedOnly;
    Closing closing;
};
