/*
 * Draws a price list as a scrolling table, lets descriptions and unit prices be edited in place,
 * and prints the same table page by page. Layout measures fonts and columns for one device into
 * shared members, and DrawList then draws with them, so Layout must run first for whichever device
 * is next. Drawing on the screen also finds the cell under the mouse and leaves it in editItem and
 * editRect, from which StartEdit opens the edit. The edit's end comes back as an event to the
 * viewport, and OnEditDone writes the text into the item. As editItem points into the caller's
 * list, ListChanged must be called before items are replaced and again afterwards.
 */
#include "catalog/MatListWin.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include <QApplication>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QPrinter>
#include <QScrollBar>
#include <QWheelEvent>

#include "app/base/App.h"
#include "app/controls/ControlEvent.h"
#include "app/controls/InlineEdit.h"
#include "app/controls/UIValues.h"
#include "app/document/PriceList.h"
#include "core/text/Units.h"
#include "platform/resources/StringTable.h"
#include "platform/text/QtTextPainter.h"

namespace {

constexpr int kQuantityId = 1123;
constexpr int kUnitPriceId = 1124;
constexpr int kCostId = 1125;
constexpr int kSubtotalId = 1126;
constexpr int kTotalId = 1128;
constexpr int kDocumentNameId = 1139;
constexpr int kPageId = 1140;

// The fonts' designed point sizes: headings 10 points bold and italic, items 8 points.
constexpr int kHeaderPoints = 10;
constexpr int kItemPoints = 8;
constexpr int kPageHeaderPoints = 10;
// A wheel notch.
constexpr int kWheelStep = 120;

QString Text(int id)
{
    return QString::fromStdString(LoadString(id));
}

QString Money(double cents)
{
    return QString::fromStdString(FormatMoney(cents, true));
}

// A unit price as the list shows it and as its edit starts: to the nearest cent (a price converted from the other
// unit system carries parts of a cent).
std::string ShownPrice(double cents)
{
    // OnEditDone compares against this same text to tell whether a price was changed, so the cell,
    // the edit and that test must all use this function.
    return FormatMoney(std::round(cents), false);
}

// The designed faces are the interface's face; on the screen a point size is its pixels at 96 dots an inch, on
// paper it stays a point size.
QFont MakeFont(int points, bool bold, bool italic, bool printing)
{
    QFont font(QString::fromLatin1(UIValues::kFontFamily));
    if (printing)
        font.setPointSize(points);
    else
        font.setPixelSize(QtTextPainter::PixelsForPoints(points));
    font.setBold(bold);
    font.setItalic(italic);
    return font;
}

} // namespace

MatListWin::MatListWin(QWidget* parent, PriceList& shown)
    : QAbstractScrollArea(parent), list(&shown), quantityText(Text(kQuantityId)), unitPriceText(Text(kUnitPriceId)),
      costText(Text(kCostId)), subtotalText(Text(kSubtotalId)), totalText(Text(kTotalId))
{
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Without tracking, Qt reports moves only while a button is held, and the frame around the
    // cell under the mouse would not follow.
    viewport()->setMouseTracking(true);
    viewport()->setCursor(Qt::ArrowCursor);
    // Picture covers the whole viewport, so Qt need not erase it before a paint.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::ClickFocus);
    // The column widths depend on the heading texts loaded above. This first call gives the
    // metrics values before anything asks for a height or a scroll step.
    Layout(viewport(), viewport()->rect(), false);
}

MatListWin::~MatListWin()
{
    // Deleted while this object is still whole, rather than later with the viewport's children;
    // with no edit open the pointer is null and nothing happens.
    delete editor.data();
}

QString MatListWin::UnitPriceText(const PriceItem& item, bool metric)
{
    const char* unit = DisplayUnitName(static_cast<UnitKind>(item.unitKind), metric);
    const std::string price = "$" + ShownPrice(item.unitPrice);
    // An empty unit name marks an item priced by the piece.
    return QString::fromStdString(*unit ? price + " per " + unit : price + " each");
}

void MatListWin::ListChanged()
{
    if (editor) {
        // The edit's cell is gone: the end it sends changes nothing.
        editItem = nullptr;
        editor->deleteLater();
        // With the pointer cleared, an end event that still arrives fails OnEditDone's test for an
        // open edit, and the typed text is dropped.
        editor.clear();
    }
    ForgetEdit();
    UpdateScrollRange();
    viewport()->update();
}

void MatListWin::Layout(QPaintDevice* device, const QRect& rect, bool printing)
{
    // Binding the font to the device makes Qt measure it at that device's resolution, so the same
    // point size gives far more pixels on a printer than on the screen.
    headerFont = QFont(MakeFont(kHeaderPoints, true, true, printing), device);
    itemFont = printing ? QFont(MakeFont(kItemPoints, false, false, true), device) : UIValues::Font();
    const QFontMetrics header(headerFont, device);
    const QFontMetrics item(itemFont, device);
    const int H = header.height();
    const int h = item.height();
    Metrics& m = metrics;
    m.margin = header.horizontalAdvance(QStringLiteral("-"));
    // Each column is as wide as a sample of the longest expected text or its own heading,
    // whichever is wider. The dashes in the samples stand for the space at the sides.
    m.quantityWidth =
        std::max(header.horizontalAdvance(QStringLiteral("-88888-SQ-FT-")), header.horizontalAdvance(quantityText));
    // The unit price's cell holds its unit too, in the items' font.
    m.priceWidth = std::max(item.horizontalAdvance(QStringLiteral("-$9,999,999.00 per sq ft-")),
                            header.horizontalAdvance(unitPriceText));
    m.costWidth =
        std::max(header.horizontalAdvance(QStringLiteral("-$9,999,999.00-")), header.horizontalAdvance(costText));
    // The edge just past the last pixel; QRect::right() would be one less. The columns are set
    // from here leftwards and the description gets what remains: with right = 900 and widths 120,
    // 180 and 130 the lines fall at 780, 600 and 470.
    const int right = rect.left() + rect.width();
    m.costLeft = right - m.costWidth;
    m.priceLeft = m.costLeft - m.priceWidth;
    m.quantityLeft = m.priceLeft - m.quantityWidth;
    // Font heights of 16 and 13 give a pad of 2, heading rows of 20, item rows of 17 and a gap of
    // 8.
    m.pad = std::max(H / 8, 2);
    m.headerRowHeight = H + 2 * m.pad;
    m.itemRowHeight = h + 2 * m.pad;
    m.sectionGap = H / 2;
}

int MatListWin::ContentHeight() const
{
    int height = 0;
    // This sum has to match the steps by which DrawCategory and DrawList advance y, since both
    // scrolling and the end of printing depend on it. With rows of 20 and 17 and a gap of 8, one
    // category of three items takes 20 + 51 + 20 + 8 = 99, and the total row makes 119.
    for (const PriceCategory& category : list->GetCategories())
        height += metrics.headerRowHeight + static_cast<int>(category.items.size()) * metrics.itemRowHeight +
                  metrics.headerRowHeight + metrics.sectionGap;
    return height + metrics.headerRowHeight;
}

void MatListWin::DrawRowFrame(QPainter& painter, const QRect& row, QRgb color, bool allColumns)
{
    // Leaves the pen black and the brush empty, which the texts and the mouse frame drawn after it
    // rely on. Without allColumns only the line before the cost is drawn, so a subtotal's label
    // has the rest of the row to itself.
    painter.fillRect(row, QColor(color));
    painter.setPen(Qt::black);
    painter.setBrush(Qt::NoBrush);
    // Its right side one pixel inside the right edge.
    painter.drawRect(QRect(row.left(), row.top(), row.width() - 1, row.height() - 1));
    for (const int x : {metrics.quantityLeft, metrics.priceLeft, metrics.costLeft}) {
        if (allColumns || x == metrics.costLeft)
            painter.drawLine(x, row.top(), x, row.bottom());
    }
}

// Draws one category from content position y, which it moves on past each row, whether drawn or
// skipped. Rows that end at or above drawTop were on an earlier page and are only stepped over.
// False means that the page is full, and y is then the exact place where the next page has to
// resume.
bool MatListWin::DrawCategory(QPainter& painter, size_t c, const QRect& rect, int& y, int bottom)
{
    const Metrics& m = metrics;
    const PriceCategory& category = list->GetCategories()[c];
    const int left = rect.left();
    const int right = rect.left() + rect.width();
    // Two heading rows must remain free below y before another row is begun, so that a row is not
    // cut by the page's end. With rows of 20 and bottom at 750, drawing stops at the first y of
    // 710 or more. On the screen bottom is INT_MAX and this does not stop the drawing.
    const auto goOn = [&] { return y + 2 * m.headerRowHeight < bottom; };

    // The heading.
    if (y + m.headerRowHeight > drawTop) {
        DrawRowFrame(painter, QRect(left, y, rect.width(), m.headerRowHeight), kHeadingColor, true);
        painter.setFont(headerFont);
        painter.drawText(QRect(left + m.margin, y + m.pad, m.quantityLeft - left - m.margin, m.headerRowHeight),
                         Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, QString::fromStdString(category.name));
        const auto centred = [&](int from, int to, const QString& text) {
            painter.drawText(QRect(from, y, to - from, m.itemRowHeight), Qt::AlignCenter | Qt::TextSingleLine, text);
        };
        centred(m.quantityLeft, m.priceLeft, quantityText);
        centred(m.priceLeft, m.costLeft - m.margin, unitPriceText);
        centred(m.costLeft, right - m.margin, costText);
    }
    y += m.headerRowHeight;
    if (!goOn())
        return false;

    // The items.
    for (size_t i = 0; i < category.items.size(); ++i) {
        // Fetched through the list because category is const here, while the item may become
        // editItem and be changed.
        PriceItem* item = list->ItemAt(c, i);
        if (y + m.itemRowHeight <= drawTop) {
            y += m.itemRowHeight;
            continue;
        }
        const QRect row(left, y, rect.width(), m.itemRowHeight);
        DrawRowFrame(painter, row, kItemColor, true);
        painter.setFont(itemFont);
        painter.drawText(QRect(left + m.pad, y + m.pad, m.quantityLeft - left - m.pad, m.itemRowHeight),
                         Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                         QString::fromStdString(item->customDescription));
        painter.drawText(
            QRect(m.quantityLeft, y, m.priceLeft - m.quantityLeft, m.itemRowHeight),
            Qt::AlignCenter | Qt::TextSingleLine,
            QString::fromStdString(FormatAreaOrVolume(static_cast<UnitKind>(item->unitKind), item->quantity)));
        painter.drawText(QRect(m.priceLeft, y, m.costLeft - m.margin - m.priceLeft, m.itemRowHeight),
                         Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine,
                         UnitPriceText(*item, list->ArePricesMetric()));
        painter.drawText(QRect(m.costLeft, y, right - m.margin - m.costLeft, m.itemRowHeight),
                         Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, Money(item->cost));
        // The cell under the mouse: framed, and the one a click edits.
        if (mouse.y() >= 0 && !editor) {
            // Rows lie in content coordinates and the mouse in the viewport's: at scroll 100 a
            // mouse at y 30 is over content y 130. editRect is shifted back, because the edit is a
            // child of the viewport.
            const QPoint at(mouse.x(), mouse.y() + scrolled);
            const QRect description(left, y, m.quantityLeft - left, m.itemRowHeight);
            const QRect price(m.priceLeft, y, m.costLeft - m.priceLeft, m.itemRowHeight);
            for (const bool isDescription : {true, false}) {
                const QRect& cell = isDescription ? description : price;
                if (!cell.contains(at))
                    continue;
                // Stored during drawing, so the framed cell and the cell a click opens cannot
                // differ. Quantity and cost are not tested and so cannot be edited.
                editItem = item;
                editDescription = isDescription;
                editRect = cell.translated(0, -scrolled);
                painter.drawRect(cell.adjusted(1, 1, -1, -1));
            }
        }
        y += m.itemRowHeight;
        if (!goOn())
            return false;
    }

    // The subtotal.
    if (y + m.headerRowHeight > drawTop) {
        DrawRowFrame(painter, QRect(left, y, rect.width(), m.headerRowHeight), kSubtotalColor, false);
        painter.setFont(headerFont);
        painter.drawText(QRect(left + m.margin, y + m.pad, m.costLeft - left - m.margin, m.headerRowHeight),
                         Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, subtotalText);
        painter.drawText(QRect(m.costLeft, y, right - m.margin - m.costLeft, m.headerRowHeight),
                         Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, Money(category.subtotal));
    }
    // The gap is counted even at the end of a page, so a following category starts the next page
    // without blank space above it.
    y += m.headerRowHeight + m.sectionGap;
    return goOn();
}

int MatListWin::DrawList(QPainter& painter, const QRect& rect, int bottom, int top)
{
    drawTop = top;
    int y = 0;
    for (size_t c = 0; c < list->GetCategories().size(); ++c) {
        // The page is full; y goes back to the caller as the top of the next page.
        if (!DrawCategory(painter, c, rect, y, bottom))
            return y;
    }
    const Metrics& m = metrics;
    const int left = rect.left();
    const int right = rect.left() + rect.width();
    DrawRowFrame(painter, QRect(left, y, rect.width(), m.headerRowHeight), kTotalColor, false);
    painter.setFont(headerFont);
    painter.drawText(QRect(left + m.margin, y + m.pad, m.costLeft - left - m.margin, m.headerRowHeight),
                     Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, totalText);
    painter.drawText(QRect(m.costLeft, y, right - m.margin - m.costLeft, m.headerRowHeight),
                     Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, Money(list->GetTotal()));
    // After the total row the result equals ContentHeight, which is how Print's loop comes to its
    // end.
    return y + m.headerRowHeight;
}

// Renders the visible part and, as a side effect, refreshes editItem, editRect and scrolled for
// the current mouse position. ClickAt calls it for that effect alone and drops the image.
QImage MatListWin::Picture()
{
    const QSize size = viewport()->size();
    // An image without pixels cannot be painted on, so an empty viewport still gets one pixel.
    QImage picture(size.expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    picture.fill(Qt::white);
    QPainter painter(&picture);
    Layout(&picture, QRect(QPoint(0, 0), size), false);
    scrolled = verticalScrollBar()->value();
    // Cleared so that a cell the mouse has left is not kept. An open edit still needs its item and
    // keeps it.
    if (!editor)
        editItem = nullptr;
    painter.translate(0, -scrolled);
    DrawList(painter, QRect(QPoint(0, 0), size), INT_MAX);
    return picture;
}

void MatListWin::paintEvent(QPaintEvent*)
{
    if (viewport()->size().isEmpty())
        return;
    // Drawn off the screen and shown in one copy.
    const QImage picture = Picture();
    QPainter(viewport()).drawImage(0, 0, picture);
}

void MatListWin::UpdateScrollRange()
{
    // ContentHeight works from the metrics, and these may still belong to another size.
    Layout(viewport(), viewport()->rect(), false);
    QScrollBar* bar = verticalScrollBar();
    const int page = viewport()->height();
    bar->setPageStep(std::max(page, 1));
    bar->setSingleStep(1);
    // The range is what does not fit: 900 pixels of content in a viewport of 400 scroll from 0 to
    // 500, and a list that fits gets 0 to 0.
    bar->setRange(0, std::max(ContentHeight() - page, 0));
}

void MatListWin::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    UpdateScrollRange();
    // Every size change starts again at the top.
    verticalScrollBar()->setValue(0);
    viewport()->update();
}

void MatListWin::scrollContentsBy(int, int)
{
    // Picture reads the scroll bar's value afresh, so a repaint is enough.
    viewport()->update();
}

void MatListWin::mouseMoveEvent(QMouseEvent* event)
{
    // While an edit is open the mouse position stays frozen, and no other cell is framed.
    if (!editor) {
        mouse = event->position().toPoint();
        viewport()->update();
    }
}

// Returns true when the click is used up: it lies in the open edit's cell, or it hit an editable
// cell. A false result lets mousePressEvent take the focus, which ends an edit open elsewhere;
// that click does not open a new one.
bool MatListWin::ClickAt(const QPoint& position)
{
    if (editor) {
        // A click inside the open edit's cell does nothing else.
        return editRect.contains(position);
    }
    mouse = position;
    // The drawing finds the cell under the pointer, as a paint would.
    Picture();
    viewport()->update();
    // Headings, quantities, costs, sums and the gaps between categories end here.
    if (!editItem)
        return false;
    StartEdit();
    return true;
}

void MatListWin::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && ClickAt(event->position().toPoint()))
        return;
    QAbstractScrollArea::mousePressEvent(event);
    // Any other click takes the focus, so an open edit ends.
    setFocus(Qt::MouseFocusReason);
}

void MatListWin::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Qt delivers the second press of a quick pair as a double click instead of a press; passing
    // it on keeps fast clicks from being lost.
    mousePressEvent(event);
}

void MatListWin::wheelEvent(QWheelEvent* event)
{
    // Fine wheels and touchpads send parts of a notch, which add up here. Three turns of 50 make
    // 150: one step is taken and 30 stays for the next event. Division rounds towards zero, so
    // -150 likewise gives -1 and leaves -30.
    wheelRest += event->angleDelta().y();
    const int steps = wheelRest / kWheelStep;
    wheelRest -= steps * kWheelStep;
    if (steps == 0)
        return;
    QScrollBar* bar = verticalScrollBar();
    const int lines = QApplication::wheelScrollLines();
    // A setting past a page's worth scrolls a page a notch.
    const int perStep =
        lines * metrics.headerRowHeight >= bar->pageStep() ? bar->pageStep() : lines * metrics.headerRowHeight;
    // A positive turn moves towards the top, hence the minus. With 3 lines and heading rows of 20
    // a notch moves 60 pixels; the bar itself keeps the value within its range.
    bar->setValue(bar->value() - steps * perStep);
    event->accept();
}

void MatListWin::StartEdit()
{
    if (!editItem)
        return;
    auto* field = new InlineEdit(viewport());
    const QString text = editDescription ? QString::fromStdString(editItem->customDescription)
                                         : QString::fromStdString(ShownPrice(editItem->unitPrice));
    // Set before Create, so that whatever Create sets off already finds an edit open. If Create
    // fails, the field is deleted and the pointer cleared, which leaves the window as if no click
    // had come.
    editor = field;
    if (!field->Create(viewport(), editRect.adjusted(2, 2, -2, -2), kEditId, text, QColor(kEditColor),
                       !editDescription)) {
        delete field;
        editor.clear();
    }
}

bool MatListWin::viewportEvent(QEvent* event)
{
    // Events sent to the viewport pass through here and not through the window's own handler. The
    // edit is created on the viewport, so the notice of its end arrives this way, with a nonzero
    // value when the text is to be taken.
    if (event->type() == ControlEvent::EventType()) {
        const auto* control = static_cast<const ControlEvent*>(event);
        if (control->Message() == ControlEvent::kInlineEditEnd) {
            OnEditDone(control->Value() != 0);
            return true;
        }
    }
    return QAbstractScrollArea::viewportEvent(event);
}

void MatListWin::OnEditDone(bool take)
{
    if (take && editItem && editor) {
        const std::string text = editor->text().toStdString();
        if (editDescription) {
            // Cleared: the item's own name again.
            editItem->customDescription = text.empty() ? editItem->name : text;
        } else if (text != ShownPrice(editItem->unitPrice)) {
            // A price left as shown keeps what the cents shown rounded.
            editItem->unitPrice = ParseMoney(text);
            // Costs, subtotals and the total depend on the price, so they are worked out again
            // before the repaint; a new description leaves them alone.
            list->ComputeTotals();
        }
    }
    // The edit closes itself; the window deletes it once its own handling is over.
    if (editor)
        editor->deleteLater();
    editor.clear();
    ForgetEdit();
    viewport()->update();
}

void MatListWin::ForgetEdit()
{
    // A negative y means no mouse position, so no cell is framed or chosen until the mouse moves
    // or clicks again.
    mouse = QPoint(-1, -1);
    editItem = nullptr;
    editRect = QRect();
}

void MatListWin::DrawPageHeader(QPainter& painter, const QString& name, int page, int width, int& height)
{
    const QFont font(MakeFont(kPageHeaderPoints, true, false, true), painter.device());
    const QFontMetrics metricsOfFont(font, painter.device());
    const int line = metricsOfFont.height();
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.fillRect(QRect(0, 0, width, line), Qt::white);
    painter.drawText(QRect(0, 0, width, line), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, name);
    painter.drawText(QRect(0, 0, width - metrics.margin, line), Qt::AlignRight | Qt::AlignTop | Qt::TextSingleLine,
                     Text(kPageId) + QString::number(page));
    // The heights follow from the font: a line of 20 puts the rule at 30 and starts the list at
    // 50, which the caller gets through height.
    const int rule = line * 3 / 2;
    painter.drawLine(0, rule, width, rule);
    height = line * 5 / 2;
}

bool MatListWin::Print(QPrinter& printer, const std::string& title)
{
    const QString name = Text(kDocumentNameId) + QStringLiteral(" - ") + QString::fromStdString(title);
    printer.setDocName(name);
    PriceItem* const hoverItem = editItem;
    const QPoint hoverMouse = mouse;
    // Without a mouse position the drawing frames no cell on paper and leaves editItem alone.
    mouse = QPoint(-1, -1);
    QPainter painter;
    if (!painter.begin(&printer)) {
        App::Log("MatListWin::Print: the job %s could not start", name.toStdString().c_str());
        mouse = hoverMouse;
        return false;
    }
    const int width = printer.width();
    const int height = printer.height();
    Layout(&printer, QRect(0, 0, width, height), true);
    // Taken after the printer's Layout, since the row heights differ from the screen's. Even an
    // empty list has its total row, so at least one page is printed.
    const int total = ContentHeight();
    bool failed = false;
    int printed = 0;
    for (int page = 1; printed < total && !failed; ++page) {
        // Beginning the painter already opened the first page. Asking for a page only when more
        // content is waiting avoids a blank one at the end.
        if (page > 1 && !printer.newPage()) {
            failed = true;
            break;
        }
        int headerHeight = 0;
        DrawPageHeader(painter, name, page, width, headerHeight);
        // The saved state brings the origin and the clip back afterwards, so the next page's
        // header is drawn at the top of the paper.
        painter.save();
        painter.setClipRect(QRect(0, headerHeight, width, height - headerHeight));
        // Moves the first row not yet printed to just below the header. With a header of 50 and
        // 712 already printed the shift is -662, so content y 712 lands at 50; on paper 800 high
        // the bottom passed to DrawList is 1462.
        painter.translate(0, headerHeight - printed);
        const int reached = DrawList(painter, QRect(0, 0, width, height), height - headerHeight + printed, printed);
        painter.restore();
        // A page that holds no row would be followed by the same page without end.
        if (reached <= printed) {
            App::Log("MatListWin::Print: page %d of %s holds no row", page, name.toStdString().c_str());
            failed = true;
            break;
        }
        printed = reached;
    }
    if (failed)
        printer.abort();
    painter.end();
    // The window's own layout again.
    Layout(viewport(), viewport()->rect(), false);
    mouse = hoverMouse;
    editItem = hoverItem;
    // The printer may report an error even though every page was drawn, so its state is part of
    // the result.
    return !failed && printer.printerState() != QPrinter::Error;
}
