#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <QFont>
#include <QImage>
#include <QTimer>
#include <QWidget>

#include "platform/seam/Seam.h"

class ArtBrowser;
class PreviewRef;
class QScrollBar;
struct SkinImage;

// Where the chooser's grid takes its previews: the program's preview cache, by the chooser's kind (pictures, models,
// style files; other kinds have none), and whether the cache is lighting a model's preview just now. The tests
// install their own.
class ChooserPreviews : public Seam<ChooserPreviews>
{
public:
    virtual bool IsBusy();
    virtual std::unique_ptr<PreviewRef> Fetch(int kind, const std::string& item);
};

extern template class Seam<ChooserPreviews>;

// The chooser's scrolling grid of previews, one cell (the skin's 122 x 137 cell frame) per item: the items of the
// chooser's category that are imported or have a preview file, sorted by name. The previews load a few at a time
// from a 20 ms timer, each tick at most about a quarter of a second of work (at least one preview while some are
// missing), none while the cache lights a model. A click chooses an item, a double-click chooses it and confirms;
// arrows, Tab, Page Up and Page Down move the choice once there is one; the wheel and the scroll bar scroll by rows.
class ArtThumbnails : public QWidget
{
public:
    static constexpr int kTimerMs = 20;
    static constexpr uint32_t kTickBudgetMs = 251;
    static constexpr uint32_t kCellFrame = 2012;
    // Inside a cell: the picture area and the label area.
    static constexpr QRect PictureArea() { return QRect(5, 5, 112, 112); }
    static constexpr QRect LabelArea() { return QRect(5, 117, 112, 16); }
    static constexpr uint32_t kSelectedColor = 0x00FFFF;

    explicit ArtThumbnails(ArtBrowser* owner);
    ~ArtThumbnails() override;

    // The list built anew for the chooser's category: previews released, nothing chosen; loading starts again.
    void Refresh();
    // One tick of the preview timer.
    void Tick();

    struct Metrics
    {
        int columns = 1;
        int visibleRows = 1;
        int totalRows = 0;
    };
    Metrics GetGridMetrics() const;
    // The item index under a point of the grid, or -1.
    int HitTest(QPoint point) const;
    // The grid's area without the scroll bar.
    QSize ClientSize() const;

    const std::vector<std::string>& GetPaths() const { return paths; }
    size_t GetLoadedCount() const { return previews.size(); }
    const PreviewRef* GetPreview(size_t index) const;
    int GetSelected() const { return selected; }
    int GetScrollPosition() const;
    QScrollBar* GetScrollBar() const { return scrollBar; }
    int CellWidth() const { return cellWidth; }
    int CellHeight() const { return cellHeight; }
    // The grid's picture as it paints it (its client area).
    QImage Render();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    void BuildList();
    void UpdateScrollBar();
    void ScrollTo(int position);
    void MoveSelection(int to);
    void RebuildBackground();
    void DrawCells(QPainter& painter);
    void Choose(int index);

    ArtBrowser* owner;
    std::vector<std::string> paths;
    std::vector<std::unique_ptr<PreviewRef>> previews;
    int selected = -1;
    int cellWidth = 122;
    int cellHeight = 137;
    const SkinImage* frame = nullptr;
    QImage background;
    bool backgroundDirty = true;
    QFont emptyFont;
    QScrollBar* scrollBar = nullptr;
    QTimer timer;
    // A tick under way (a preview being lit lets timer events through) and the list's number, counted up by every
    // rebuild.
    bool ticking = false;
    uint64_t generation = 0;
};
