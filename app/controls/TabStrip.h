#pragma once

#include <string>
#include <vector>

#include <QPainter>
#include <QRect>
#include <QTimer>
#include <QWidget>

#include "app/controls/Bitmap.h"

// A row of picture tabs, one per command: the frame's view tabs (Top-Down, Perspective, Walkthrough) and its
// object-family tabs. Tab k lies at x = 4 + k (w0 + 1), w0 the normal picture's width; the current tab is drawn
// last with the wider selected picture, 3 pixels to the left, over its neighbours. A click on a tab makes it current
// and posts its command to the parent, also when it was current already. Each tab's label is the first line of its
// command's text and its tooltip the second. The tab under the mouse shows the hover picture while the program is
// active and no modal dialog is open (followed on mouse moves and every 100 ms). A disabled tab, as a menu's item of
// a command that cannot run, shows its label greyed, never the hover picture, and takes no click.
class TabStrip : public QWidget
{
public:
    // The hover timer's period.
    static constexpr int kHoverMs = 100;
    // Room kept free of a label at each side of a tab (its rounded edges).
    static constexpr int kEdgeRoom = 4;

    // Draws a tab's label centred in its rectangle in the painter's font and pen. A label wider than the tab less
    // its edges is drawn with its letters closer, by up to a pixel a gap, so that it stays inside the tab's outline.
    static void DrawLabel(QPainter& painter, const QRect& rect, const QString& label);

    // A strip of the commands' tabs with the three pictures; a hung strip hangs from the top edge of what is
    // above it (its labels sit 2 pixels lower on the current tab instead of the others). The strip is hidden
    // until the parent shows it.
    TabStrip(QWidget* parent, const std::vector<int>& commands, uint32_t normalId, uint32_t selectedId,
             uint32_t hoverId, bool hung);

    // Makes the command's tab current; an id no tab has changes nothing.
    void SelectItem(int command);
    // Enables or disables the command's tab; an id no tab has changes nothing.
    void EnableItem(int command, bool enable);
    bool IsItemEnabled(int index) const { return tabs[static_cast<size_t>(index)].enabled; }
    int GetSelectedId() const;
    // The normal picture's height.
    int GetHeight() const { return normal.Height(); }

    int GetSelected() const { return selected; }
    int GetHover() const { return hover; }
    // Whether the hover checks run: from the strip's showing or the cursor's entry until the cursor is found away.
    bool IsCheckingHover() const { return timer.isActive(); }
    int ItemCount() const { return static_cast<int>(tabs.size()); }
    QRect TabRect(int index) const { return tabs[static_cast<size_t>(index)].rect; }
    std::string TabLabel(int index) const { return tabs[static_cast<size_t>(index)].label; }
    // The tab at the point (the strip's coordinates), -1 for none; a disabled tab is found too.
    int HitTest(QPoint point) const;
    // Follows the mouse at the point (the strip's coordinates): the tab under it becomes the hover tab, none while
    // the program is inactive or a modal dialog is open.
    void UpdateHover(QPoint point);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    struct TabItem
    {
        int command = 0;
        std::string label;
        std::string tooltip;
        QRect rect;
        bool enabled = true;
    };
    void OnHoverTimer();

    int selected = 0;
    int hover = -1;
    Bitmap normal;
    Bitmap selectedPicture;
    Bitmap hoverPicture;
    std::vector<TabItem> tabs;
    bool hung = false;
    QTimer timer;
};
