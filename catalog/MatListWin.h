#pragma once

#include <climits>

#include <QAbstractScrollArea>
#include <QColor>
#include <QFont>
#include <QImage>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QString>

#include "app/controls/InlineEdit.h"

class PriceList;
struct PriceItem;
class QPaintDevice;
class QPainter;
class QPrinter;

// The material list as a table in a window with a vertical scroll bar: per category a heading row, a row per item
// and the subtotal row, then the project total. The item under the mouse has its description or unit price cell
// framed; a click opens an inline edit over that cell. The same drawing prints the list on pages with a header.
class MatListWin : public QAbstractScrollArea
{
public:
    // The rows' colours.
    static constexpr QRgb kHeadingColor = 0xFFC0DCFFu;  // RGB(192, 220, 255)
    static constexpr QRgb kItemColor = 0xFFFFFFFFu;     // white
    static constexpr QRgb kSubtotalColor = 0xFFDCDCDCu; // RGB(220, 220, 220)
    static constexpr QRgb kTotalColor = 0xFFFFFFC0u;    // RGB(255, 255, 192)
    static constexpr QRgb kEditColor = 0xFFDCFFE6u;     // RGB(220, 255, 230)
    // The inline edit's id.
    static constexpr int kEditId = 100;

    // Shows list (not owned; it must outlive the window or be replaced first).
    MatListWin(QWidget* parent, PriceList& list);
    ~MatListWin() override;

    // The list was rebuilt in place: any edit is dropped and the window drawn anew.
    void ListChanged();

    // The layout values for a paint device and a rectangle (run before each paint and for printing).
    struct Metrics
    {
        int quantityLeft = 0;
        int priceLeft = 0;
        int costLeft = 0;
        int quantityWidth = 0;
        int priceWidth = 0;
        int costWidth = 0;
        int margin = 0;
        int pad = 0;
        int headerRowHeight = 0;
        int itemRowHeight = 0;
        int sectionGap = 0;
    };
    void Layout(QPaintDevice* device, const QRect& rect, bool printing);
    const Metrics& GetMetrics() const { return metrics; }
    // The height of the whole list in the current layout.
    int ContentHeight() const;
    // Draws the list from y = 0 in rect's width; rows after the first one that ends within two heading rows of
    // bottom are left out (the total row is always drawn when reached), and rows that end at or above top are
    // passed over without drawing (a printed page goes on from there). Answers the y reached.
    int DrawList(QPainter& painter, const QRect& rect, int bottom, int top = INT_MIN);

    // Prints the whole list as the document "Project Material List - <title>": a header on each page (the name, the
    // page number and a rule), the rows below it, page after page. False when the job could not start, a page
    // failed, or a page could hold no row (the job is then ended as failed).
    bool Print(QPrinter& printer, const std::string& title);

    // An item's unit price as its cell shows it, per the unit of the unit system: "$2.50 per sq ft", "$120.00
    // each" for a piece (to the nearest cent).
    static QString UnitPriceText(const PriceItem& item, bool metric);

    // The window's picture as a paint draws it (the cell under the mouse found and framed).
    QImage Picture();

    // The open inline edit, or null.
    InlineEdit* Editor() const { return editor; }
    // The item whose cell is framed or being edited, or null.
    const PriceItem* EditItem() const { return editItem; }
    bool EditingDescription() const { return editDescription; }
    QRect EditRect() const { return editRect; }

protected:
    bool viewportEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    // One row's background, outline and column lines.
    void DrawRowFrame(QPainter& painter, const QRect& row, QRgb color, bool allColumns);
    // The heading, item and subtotal rows of a category; false when the drawing is to stop.
    bool DrawCategory(QPainter& painter, size_t category, const QRect& rect, int& y, int bottom);
    void DrawPageHeader(QPainter& painter, const QString& name, int page, int width, int& height);
    void UpdateScrollRange();
    // A click on a framed cell opens the edit; true when it did.
    bool ClickAt(const QPoint& position);
    void StartEdit();
    void OnEditDone(bool take);
    void ForgetEdit();

    PriceList* list;
    QFont headerFont;
    QFont itemFont;
    QString quantityText;
    QString unitPriceText;
    QString costText;
    QString subtotalText;
    QString totalText;
    Metrics metrics;
    // The last mouse position in the viewport (-1, -1 when none).
    QPoint mouse = QPoint(-1, -1);
    // The scroll offset the drawing runs at (0 when printing).
    int scrolled = 0;
    // The drawing's first content row: rows above it are passed over.
    int drawTop = INT_MIN;
    // The cell under the mouse or being edited.
    PriceItem* editItem = nullptr;
    bool editDescription = false;
    QRect editRect;
    QPointer<InlineEdit> editor;
    // The wheel's turn not yet scrolled (a fine wheel sends parts of a step).
    int wheelRest = 0;
};
