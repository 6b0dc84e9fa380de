#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/base/Control.h"

// A registered control class for tests: it records every call it gets in one
// shared journal ("name:Event"), takes the input events it is told to take,
// and runs optional callbacks when notified or destroyed. The test main
// registers it after the program's own classes, so objects of it are created
// through the application's object table like any other object.
class TestControl : public Control
{
public:
    explicit TestControl(const ObjectHandle& handle);
    ~TestControl() override;

    // Registers the class in the program's registry (once) and returns its id.
    static int Register();
    static int classId;
    static std::vector<std::string> journal;
    // Number of TestControl objects alive.
    static int liveCount;

    void Draw(DrawContext& context) override;
    void Update() override;
    void ReleaseDeviceObjects() override;
    void RestoreDeviceObjects() override;
    bool OnLButtonDown(const ScreenPoint& point) override;
    bool OnLButtonUp(const ScreenPoint& point) override;
    bool OnMButtonDown(const ScreenPoint& point) override;
    bool OnMButtonUp(const ScreenPoint& point) override;
    bool OnRButtonDown(const ScreenPoint& point) override;
    bool OnRButtonUp(const ScreenPoint& point) override;
    bool OnMouseWheel(int lines) override;
    bool OnMouseMove(const ScreenPoint& point) override;
    bool OnKeyDown(int virtualKey) override;
    bool OnKeyUp(int virtualKey) override;
    void OnNotify(Control* sender, uintptr_t a, uintptr_t b, uintptr_t c) override;
    // Journals "name:Request <code> <value>", then runs onRequest.
    void HandleRequest(const ControlMessage& message) override;
    bool IsKindOf(int id) const override;

    // Name used in the journal.
    std::string name = "?";
    // Input events answer this.
    bool takesEvents = false;
    // Further class ids IsKindOf answers true for (a stand-in for a scene object, say).
    std::vector<int> extraKinds;
    // The lines of each wheel event and the virtual key of each key event, in order.
    std::vector<int> values;
    std::function<void(TestControl& self)> onUpdate;
    std::function<void(DrawContext& context)> onDraw;
    std::function<void(const ControlMessage& message)> onRequest;
    std::function<void(Control* sender, uintptr_t a, uintptr_t b, uintptr_t c)> onNotify;
    std::function<void()> onDestroy;

private:
    bool Took(const char* event);
};
