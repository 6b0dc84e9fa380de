#pragma once

#include <string>
#include <vector>

#include <QPoint>
#include <QRect>
#include <QTimer>
#include <QWidget>

#include "app/controls/Bitmap.h"

// A row or a column of icon buttons that start commands (the frame's add bars and its tool bar). Each button has
// four pictures made when they are first wanted, by the bar's first paint or a reader (normal, hot, down, disabled): the skin pattern where the button stands,
// the frame strip's cell of the state blended through its mask, and the command's icon from the icon strip blended
// through its mask (the disabled icon for the disabled state; sunk by one pixel when down). A click (pressed and
// released on the same button) posts the button's command to the parent; pressing, leaving and releasing elsewhere
// sends nothing. A disabled button takes no click and shows no hover; the button under the mouse shows hot only
// while the program is active and no modal dialog is open. Each button's tooltip is the first line of its command's
// text.
class ButtonBar : public QWidget
{
public:
    // A button's command and its icon's index in the strip; a negative index makes a gap of half a step.
    struct Entry
    {
        int command;
        int image;
    };
    // The button states.
    static constexpr int kUp = 0;
    static constexpr int kDown = 1;
    static constexpr int kDisabled = -1;
    // The margin around and between the buttons (2 dialog units).
    static constexpr int kMargin = 3;
    static constexpr int kHoverMs = 100;

    // The bar of the entries, buttons of buttonWidth by the frame strip's height, at topLeft of the parent; hidden
    // until the parent shows it. The bar keeps (shared) copies of the bitmaps to draw its pictures again where it stands.
    ButtonBar(QWidget* parent, const std::vector<Entry>& entries, const Bitmap& frameStrip, const Bitmap& frameMask,
              const Bitmap& iconStrip, const Bitmap& iconMask, int buttonWidth, bool vertical, QPoint topLeft);

    // Sets the state of the command's button (0 up, 1 down, -1 disabled) and redraws.
    void SetButtonState(int command, int state);
    // Sets every button up (0); redraws when one changed.
    void ClearButtonStates();
    // The state of the command's button; 0 when the bar has none.
    int GetButtonState(int command) const;

    int ButtonCount() const { return static_cast<int>(buttons.size()); }
    int ButtonCommand(int index) const { return buttons[static_cast<size_t>(index)].command; }
    QRect ButtonRect(int index) const { return buttons[static_cast<size_t>(index)].rect; }
    const std::string& ButtonTooltip(int index) const { return buttons[static_cast<size_t>(index)].tooltip; }
    // The picture of a state (0 normal, 1 hot, 2 down, 3 disabled) of a button; drawn where the bar stands now when
    // none was drawn yet.
    const Bitmap& StatePicture(int index, int state);
    // The picture a button shows now (0 to 3).
    int ShownPicture(int index) const;
    int GetHover() const { return hover; }
    // Whether the hover checks run: from the bar's showing or the cursor's entry until the cursor is found away.
    bool IsCheckingHover() const { return timer.isActive(); }
    int GetPressed() const { return pressed; }
    bool IsPressedInside() const { return pressedInside; }
    // The enabled button at the point (the bar's coordinates), -1 for none.
    int HitTest(QPoint point) const;
    // Follows the mouse at the point as the hover timer and the mouse moves do.
    void UpdateHover(QPoint point);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    struct BarButton
    {
        int command = 0;
        int image = -1;
        Bitmap states[4];
        QRect rect;
        int state = kUp;
        std::string tooltip;
    };
    // Draws the buttons' state pictures over the pattern as it lies at the bar's place on the screen now.
    void BuildStatePictures();
    void OnHoverTimer();
    void CaptureLost();

    int pressed = -1;
    bool pressedInside = false;
    int hover = -1;
    int buttonWidth = 0;
    int buttonHeight = 0;
    std::vector<BarButton> buttons;
    bool vertical = false;
    QTimer timer;
    // The strips, kept until the pictures are drawn for the bar's place.
    Bitmap frameStrip;
    Bitmap frameMask;
    Bitmap iconStrip;
    Bitmap iconMask;
    // The screen point and the skin's generation the pictures were drawn for.
    QPoint builtAt;
    uint64_t builtGeneration = 0;
    bool built = false;
};
