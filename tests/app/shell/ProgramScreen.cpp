// What the program tests find on the screen of the program: the skin's pattern, the view among the frame's chrome,
// the menu bar's titles and the lines of an open menu.

#include "tests/app/shell/ProgramScreen.h"

#include <algorithm>
#include <cstdlib>

// Eight pixels from p rightwards show the skin's pattern of the default scheme, anchored at the client's origin:
// the frame's background, not the view.
bool OnSkinPattern(const QImage& screen, const QRect& client, QPoint p)
{
    static const QImage tile(QStringLiteral(":/brellow/bitmaps/2170.png"));
    if (tile.isNull())
        return false;
    for (int k = 0; k < 8; ++k) {
        const QPoint at = p + QPoint(k, 0);
        const QPoint inTile(((at.x() - client.left()) % 256 + 256) % 256, ((at.y() - client.top()) % 256 + 256) % 256);
        if ((screen.pixel(at) & 0xFFFFFFu) != (tile.pixel(inTile) & 0xFFFFFFu))
            return false;
    }
    return true;
}

// The view's rectangle in the frame's client area. Its frame (8 pixels around it) shades the pattern; past it the
// pattern lies above (under the add bar) and below (beside the view-mode tabs): the view's top and bottom are 8
// pixels inside the first patterned rows found from the client's centre. Its sides lie past the tool bar and before
// the side panel's column.
QRect ViewInClient(const QImage& screen, const QRect& client)
{
    const int x = client.center().x();
    int top = client.center().y();
    while (top > client.top() && !OnSkinPattern(screen, client, QPoint(x, top - 1)))
        --top;
    int bottom = client.center().y();
    while (bottom < client.bottom() && !OnSkinPattern(screen, client, QPoint(x, bottom + 1)))
        ++bottom;
    return QRect(QPoint(client.left() + kToolBarWidth + kMargin, top + kMargin),
                 QPoint(client.right() - kPanelColumn - kMargin, bottom - kMargin));
}

// The menu bar's rows and the centres of its titles, left to right, found on the screen: the runs of dark text
// along the bar's middle row (the bar takes the client area's top, down to the chrome under it).
MenuBarOnScreen FindMenuBar(const QImage& screen, const QRect& client)
{
    MenuBarOnScreen bar;
    const QRgb background = screen.pixel(client.topLeft() + QPoint(3, 3)) & 0xFFFFFFu;
    int viewTop = client.center().y();
    while (viewTop > client.top() && (screen.pixel(client.center().x(), viewTop - 1) & 0xFFFFFFu) != background)
        --viewTop;
    bar.top = client.top();
    bar.bottom = viewTop - 1;
    const int row = (bar.top + bar.bottom) / 2;
    int runStart = -1;
    int lastDark = -100;
    for (int x = client.left(); x < client.right(); ++x) {
        // A column of a title holds some dark text between the bar's edges.
        bool dark = false;
        for (int y = bar.top + 2; y < bar.bottom - 2 && !dark; ++y) {
            const QRgb p = screen.pixel(x, y);
            dark = qRed(p) + qGreen(p) + qBlue(p) < 300;
        }
        if (!dark)
            continue;
        if (x - lastDark > 8) {
            if (runStart >= 0)
                bar.titles.emplace_back((runStart + lastDark) / 2, row);
            runStart = x;
        }
        lastDark = x;
    }
    if (runStart >= 0)
        bar.titles.emplace_back((runStart + lastDark) / 2, row);
    return bar;
}

// A menu shows below the title: the pixel there is the menu's neutral light face, not the view's sky.
bool MenuShownBelow(const QImage& screen, const MenuBarOnScreen& bar, const QPoint& title)
{
    const QRgb p = screen.pixel(title.x() + 10, bar.bottom + 30);
    return std::abs(qRed(p) - qGreen(p)) < 10 && std::abs(qGreen(p) - qBlue(p)) < 10 && qRed(p) > 200;
}

// The text lines of a menu shown below its title, top to bottom: each line's middle row and whether its text is grey
// (a disabled item's) rather than black. Text is neutral and darker than the menu's face; the sky around is not
// neutral, and mnemonic underlines and separators are too thin to count.
std::vector<MenuLine> MenuLines(const QImage& screen, const MenuBarOnScreen& bar, const QPoint& title)
{
    std::vector<MenuLine> lines;
    int first = -1;
    int darkest = 765;
    const auto close = [&](int last) {
        if (first >= 0 && last - first + 1 >= 5 && last - first + 1 <= 16)
            lines.push_back({(first + last) / 2, darkest >= 450});
        first = -1;
        darkest = 765;
    };
    for (int y = bar.bottom; y < std::min(screen.height(), bar.bottom + 400); ++y) {
        int rowDarkest = 765;
        for (int x = title.x(); x < std::min(screen.width(), title.x() + 110); ++x) {
            const QRgb p = screen.pixel(x, y);
            const int sum = qRed(p) + qGreen(p) + qBlue(p);
            if (std::abs(qRed(p) - qGreen(p)) < 30 && std::abs(qGreen(p) - qBlue(p)) < 30 && sum < 600)
                rowDarkest = std::min(rowDarkest, sum);
        }
        if (rowDarkest < 765) {
            if (first < 0)
                first = y;
            darkest = std::min(darkest, rowDarkest);
        } else {
            close(y - 1);
        }
    }
    close(std::min(screen.height(), bar.bottom + 400) - 1);
    return lines;
}
