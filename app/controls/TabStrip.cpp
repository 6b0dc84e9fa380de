/*
 * Draws a row of tabs, each bound to a command, and posts that command when an enabled tab is
 * clicked. The constructor builds the tabs from string resources; after that the state is two
 * indices, the selected tab and the hot one, from which painting chooses the pictures. Mouse
 * events and a timer both feed UpdateHover. The timer catches changes that bring no mouse event,
 * such as another window becoming active, and stops while the strip is hidden or the cursor is
 * away.
 */
#include "app/controls/TabStrip.h"

#include <algorithm>

#include <QCursor>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QToolTip>

#include "app/controls/ControlEvent.h"
#include "app/controls/SkinControl.h"
#include "app/controls/UISkin.h"
#include "app/controls/UIValues.h"
#include "core/text/StringResource.h"
#include "platform/resources/StringTable.h"

namespace {

// The text after the first line feed up to the next one; empty when the text has a single line.
std::string SecondLineOrNone(const std::string& text)
{
    return text.find('\n') == std::string::npos ? std::string() : TextLine(text, 1);
}

} // namespace

TabStrip::TabStrip(QWidget* parent, const std::vector<int>& commands, uint32_t normalId, uint32_t selectedId,
                   uint32_t hoverId, bool hung_)
    : QWidget(parent), normal(normalId), selectedPicture(selectedId), hoverPicture(hoverId), hung(hung_)
{
    SkinControl::Attach(this);
    // Without tracking, Qt sends move events only while a button is held, and hovering would
    // depend on the timer alone.
    setMouseTracking(true);
    const int w0 = normal.Width();
    const int h0 = normal.Height();
    const int n = static_cast<int>(commands.size());
    // Tabs stand one pixel apart. Three tabs 60 wide with a selected picture 66 wide need 3 * 61 +
    // 6 / 2 = 186; the last tab starts at 4 + 2 * 61 = 126 and fills the rest. The minimum of 1
    // keeps the size valid for an empty strip.
    resize(std::max(1, n * (w0 + 1) + (selectedPicture.Width() - w0) / 2), std::max(1, h0));
    for (int k = 0; k < n; ++k) {
        TabItem item;
        item.command = commands[static_cast<size_t>(k)];
        item.label = StringResourceFirstLine(item.command);
        item.tooltip = SecondLineOrNone(LoadString(item.command));
        item.rect = QRect(4 + k * (w0 + 1), 0, w0, h0);
        tabs.push_back(item);
    }
    hide();
    timer.setInterval(kHoverMs);
    QObject::connect(&timer, &QTimer::timeout, this, [this] { OnHoverTimer(); });
    timer.start();
}

// Posts nothing, and accepts a disabled tab too. An unknown command leaves the selection as it
// was.
void TabStrip::SelectItem(int command)
{
    for (size_t k = 0; k < tabs.size(); ++k) {
        if (tabs[k].command == command) {
            if (selected != static_cast<int>(k)) {
                selected = static_cast<int>(k);
                update();
            }
            return;
        }
    }
}

// Disabling the selected tab does not move the selection; it only greys the label and ignores
// clicks and hovering.
void TabStrip::EnableItem(int command, bool enable)
{
    for (TabItem& tab : tabs) {
        if (tab.command == command && tab.enabled != enable) {
            tab.enabled = enable;
            update();
        }
    }
}

int TabStrip::GetSelectedId() const
{
    // The index is used unchecked, so selected must name an existing tab; SelectItem and
    // mousePressEvent assign only indices they have found.
    return tabs.empty() ? 0 : tabs[static_cast<size_t>(selected)].command;
}

int TabStrip::HitTest(QPoint point) const
{
    for (size_t k = 0; k < tabs.size(); ++k)
        if (tabs[k].rect.contains(point))
            return static_cast<int>(k);
    return -1;
}

void TabStrip::UpdateHover(QPoint point)
{
    int now = SkinControl::HoverAllowed() ? HitTest(point) : -1;
    if (now >= 0 && !tabs[static_cast<size_t>(now)].enabled)
        now = -1;
    if (now != hover) {
        hover = now;
        update();
    }
}

void TabStrip::OnHoverTimer()
{
    // A hidden strip has nothing hot; showing it starts the checks again.
    if (!isVisible()) {
        timer.stop();
        return;
    }
    // While some widget holds the mouse the hot tab stays as it is, and the timer keeps running to
    // check again afterwards.
    if (QWidget::mouseGrabber())
        return;
    const QPoint point = mapFromGlobal(QCursor::pos());
    UpdateHover(point);
    // Away from the strip with no hover tab, the next entry's event starts the checks again: no asking the window
    // system for the cursor meanwhile.
    if (hover < 0 && !rect().contains(point))
        timer.stop();
}

bool TabStrip::event(QEvent* e)
{
    if (e->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(e);
        const int k = HitTest(help->pos());
        if (k >= 0 && !tabs[static_cast<size_t>(k)].tooltip.empty())
            QToolTip::showText(help->globalPos(), QString::fromStdString(tabs[static_cast<size_t>(k)].tooltip), this,
                               tabs[static_cast<size_t>(k)].rect);
        else
            QToolTip::hideText();
        // Taken even without a tooltip to show, so Qt does not offer the event to the parent,
        // whose own tooltip might appear instead.
        return true;
    }
    return QWidget::event(e);
}

void TabStrip::mousePressEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton)
        return;
    const int k = HitTest(e->position().toPoint());
    if (k < 0 || !tabs[static_cast<size_t>(k)].enabled)
        return;
    // Posted for the selected tab as well, so clicking it again repeats its command; only the
    // redraw depends on a change.
    PostNotification(this, ControlEvent::kCommand, tabs[static_cast<size_t>(k)].command, 0, 0);
    if (selected != k) {
        selected = k;
        update();
    }
}

void TabStrip::mouseMoveEvent(QMouseEvent* e)
{
    UpdateHover(e->position().toPoint());
}

void TabStrip::enterEvent(QEnterEvent*)
{
    if (!timer.isActive())
        timer.start();
}

void TabStrip::showEvent(QShowEvent*)
{
    if (!timer.isActive())
        timer.start();
}

void TabStrip::leaveEvent(QEvent*)
{
    // This point lies outside every tab, as their rectangles start at x 4 and y 0, so the hot tab
    // is cleared.
    UpdateHover(QPoint(-1, -1));
}

void TabStrip::DrawLabel(QPainter& painter, const QRect& rect, const QString& label)
{
    const int room = rect.width() - 2 * kEdgeRoom;
    const int width = QFontMetrics(painter.font()).horizontalAdvance(label);
    // A label of fewer than two characters has no gap to tighten, and the division below by size
    // less one would be by zero.
    if (width <= room || label.size() < 2) {
        Bitmap::DrawFormattedText(painter, rect, label, Bitmap::kCenter | Bitmap::kVCenter | Bitmap::kSingleLine);
        return;
    }
    const QFont kept = painter.font();
    QFont closer = kept;
    // Spreads the excess over the gaps: 56 pixels of text in a room of 50 with 13 characters gives
    // -6 / 12 = -0.5 pixel each. Tightening stops at 1 pixel, so a much longer label can still
    // exceed the room.
    closer.setLetterSpacing(QFont::AbsoluteSpacing,
                            std::max(-1.0, static_cast<double>(room - width) / static_cast<double>(label.size() - 1)));
    painter.setFont(closer);
    Bitmap::DrawFormattedText(painter, rect, label, Bitmap::kCenter | Bitmap::kVCenter | Bitmap::kSingleLine);
    // The painter is shared by all the labels, so the next one must find the original spacing.
    painter.setFont(kept);
}

void TabStrip::paintEvent(QPaintEvent*)
{
    SkinControl::PaintOffscreen(this, [this](QPainter& painter, QImage& picture) {
        UISkin::Current().FillBackground(painter, picture.rect(), UISkin::ScreenOrigin(this));
        // drop lowers only the top of the rectangle, so vertically centred text moves by half of
        // it: 2 shifts the label down 1 pixel.
        const auto label = [&painter](const TabItem& tab, int drop) {
            painter.setPen(UIValues::TextColor(tab.enabled));
            DrawLabel(painter, tab.rect.adjusted(0, drop, 0, 0), QString::fromStdString(tab.label));
        };
        for (size_t k = 0; k < tabs.size(); ++k) {
            if (static_cast<int>(k) == selected)
                continue;
            const Bitmap& face = static_cast<int>(k) == hover ? hoverPicture : normal;
            face.DrawTransparent(painter, tabs[k].rect.topLeft());
            label(tabs[k], hung ? 0 : 2);
        }
        // Drawn after the others because its picture starts 3 pixels to the left of its tab and,
        // with a gap of 1, reaches 2 pixels over the neighbour there.
        if (!tabs.empty()) {
            const TabItem& current = tabs[static_cast<size_t>(selected)];
            selectedPicture.DrawTransparent(painter, current.rect.topLeft() - QPoint(3, 0));
            label(current, hung ? 2 : 0);
        }
    });
}
