#pragma once

#include <vector>

#include <QImage>
#include <QPoint>
#include <QRect>

// What the program tests find on the screen of the program.

// The chrome's widths: the tool bar on the left, the side panel's column on the right, the margin around the view.
constexpr int kToolBarWidth = 45;
constexpr int kPanelColumn = 243;
constexpr int kMargin = 8;

// The menu bar on the screen: its rows and the centres of its titles.
struct MenuBarOnScreen
{
    int top = 0;
    int bottom = 0;
    std::vector<QPoint> titles;
};

// A line of an open menu: its middle row and whether its text is grey.
struct MenuLine
{
    int y = 0;
    bool grey = false;
};

// Eight pixels from p rightwards show the skin's pattern of the default scheme, anchored at the client's origin:
// the frame's background, not the view.
bool OnSkinPattern(const QImage& screen, const QRect& client, QPoint p);

// The view's rectangle in the frame's client area. Its frame (8 pixels around it) shades the pattern; past it the
// pattern lies above (under the add bar) and below (beside the view-mode tabs): the view's top and bottom are 8
// pixels inside the first patterned rows found from the client's centre. Its sides lie past the tool bar and before
// the side panel's column.
QRect ViewInClient(const QImage& screen, const QRect& client);

// The menu bar's rows and the centres of its titles, left to right, found on the screen: the runs of dark text
// along the bar's middle row (the bar takes the client area's top, down to the chrome under it).
MenuBarOnScreen FindMenuBar(const QImage& screen, const QRect& client);

// A menu shows below the title: the pixel there is the menu's neutral light face, not the view's sky.
bool MenuShownBelow(const QImage& screen, const MenuBarOnScreen& bar, const QPoint& title);

// The text lines of a menu shown below its title, top to bottom: each line's middle row and whether its text is grey
// (a disabled item's) rather than black. Text is neutral and darker than the menu's face; the sky around is not
// neutral, and mnemonic underlines and separators are too thin to count.
std::vector<MenuLine> MenuLines(const QImage& screen, const MenuBarOnScreen& bar, const QPoint& title);
