#pragma once

#include <cstdint>
#include <string>

#include "app/controls/SkinDialog.h"

class Checkbox;
class ColorSwatch;
class Edit;
class QKeyEvent;

// "Snap and grid settings": angle snap on or off and its step (1 to 360 degrees), grid snap on or off and the grid's
// spacing (1 to 600 units, in the unit system shown) and the grid's colour. A typed value is read and held to its
// range when its field loses the focus, and again on OK; a text that does not read becomes the lower limit. OK
// stores the angle in radians and the colour with the grid's own alpha, and marks the landscape modified.
class SnapSettings : public SkinDialog
{
public:
    static constexpr int kAngleSnapId = 4072;
    static constexpr int kGridSnapId = 4074;
    static constexpr int kAngleEditId = 4070;
    static constexpr int kGridEditId = 4071;
    static constexpr int kSwatchId = 106;
    static constexpr int kHelpId = 9;
    static constexpr int kHelpTopic = 81;
    static constexpr float kMinGrid = 1.0f;
    static constexpr float kMaxGrid = 600.0f;
    static constexpr float kMinAngle = 1.0f;
    static constexpr float kMaxAngle = 360.0f;
    static constexpr float kDegreesToRadians = 0.017453292f;

    explicit SnapSettings(QWidget* parent);

    // The typed grid spacing (units) and angle (degrees), read and held to their ranges.
    static float ReadGrid(const std::string& text);
    static float ReadAngle(const std::string& text);
    static std::string GridText(float units);
    static std::string AngleText(float degrees);

    Edit* GridEdit() const { return gridEdit; }
    Edit* AngleEdit() const { return angleEdit; }
    Checkbox* AngleSnapBox() const { return angleBox; }
    Checkbox* GridSnapBox() const { return gridBox; }
    uint32_t GetGridColor() const { return gridColor; }
    // The colour dialog's answer: the grid's colour, opaque.
    void ChooseColor();

    void accept() override;

protected:
    bool OnControlEvent(const ControlEvent& event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    Edit* angleEdit = nullptr;
    Edit* gridEdit = nullptr;
    Checkbox* angleBox = nullptr;
    Checkbox* gridBox = nullptr;
    ColorSwatch* swatch = nullptr;
    uint32_t gridColor = 0;
};
