/*
 * Shows the chooser's filtered items as a scrolling grid of previews and turns mouse and keyboard
 * input into a choice. BuildList makes paths from the browser's filtered items and the preview
 * files on disk; a timer then calls Tick, which fetches previews in the same order, so previews[i]
 * belongs to paths[i] and previews is never the longer list. Painting lays the cells over a cached
 * background, which is rebuilt when backgroundDirty is set. A choice goes through Choose to the
 * browser's SelectItem. Refresh starts all this again for a new filter and raises generation, so
 * that a fetch still running for the old list is dropped.
 */
#include "catalog/chooser/ArtThumbnails.h"

#include <algorithm>
#include <unordered_map>

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QStyle>
#include <QWheelEvent>

#include "app/base/App.h"
#include "app/controls/Bitmap.h"
#include "app/controls/ControlClock.h"
#include "app/controls/Thumbnail.h"
#include "app/controls/UISkin.h"
#include "app/controls/UIValues.h"
#include "catalog/chooser/ArtBrowser.h"
#include "catalog/chooser/ItemNames.h"
#include "core/io/DataFileSystem.h"
#include "core/text/PathUtils.h"
#include "core/text/StringList.h"
#include "core/text/StringResource.h"
#include "core/text/TextUtils.h"
#include "engine/preview/PreviewCache.h"
#include "engine/resources/Resources.h"
#include "platform/input/QtWheelSteps.h"

template class Seam<ChooserPreviews>;

namespace {

constexpr int kNoItemsStringId = 3605;
constexpr const char* kPreviewPrefix = "preview\\preview_";

// A path's folder and title, separators as backslashes and letters in lower case: how items and their previews
// meet.
std::string PlaceKey(const std::string& path)
{
    // The extension is left out, so a model and its bitmap preview can share a key. The '|' keeps
    // the folder and the name from running together.
    const PathParts parts = SplitPath(path);
    std::string key = parts.drive + parts.folder + '|' + parts.name;
    for (char& c : key)
        c = c == '/' ? '\\' : ToLowerAscii(c);
    return key;
}

bool HasPreviews()
{
    return Resources::Get().GetRegistry(Resources::RegistryKind::Previews) != nullptr;
}

} // namespace

bool ChooserPreviews::IsBusy()
{
    // Without a previews registry the source is never busy and Fetch gives null, so Tick still
    // runs through the list and the cells show their titles alone.
    return HasPreviews() && App::GetPreviewCache().IsBusy();
}

std::unique_ptr<PreviewRef> ChooserPreviews::Fetch(int kind, const std::string& item)
{
    if (!HasPreviews())
        return nullptr;
    switch (kind) {
    case FileKindPicture:
        return App::FindPreview(item);
    case FileKindModel:
        return App::GetPreview(item);
    case FileKindStyle:
        return App::GetStylePreview(item);
    default:
        return nullptr;
    }
}

ArtThumbnails::ArtThumbnails(ArtBrowser* browser) : QWidget(browser), owner(browser)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setFont(UIValues::Font());
    // The frame image sets the cell size, which every grid calculation divides by. Without the
    // image both sizes are left as they are.
    frame = UISkin::Current().FindImage(kCellFrame);
    if (frame) {
        cellWidth = frame->width;
        cellHeight = frame->height;
    }
    emptyFont = QFont(QString::fromLatin1(UIValues::kFontFamily));
    emptyFont.setPixelSize(24);
    emptyFont.setItalic(true);
    scrollBar = new QScrollBar(Qt::Vertical, this);
    scrollBar->setSingleStep(1);
    connect(scrollBar, &QScrollBar::valueChanged, this, [this] {
        // The background holds frames only where a cell has an item, so it depends on the scroll
        // position.
        backgroundDirty = true;
        update();
    });
    setGeometry(0, 0, 1, 1);
    show();
    timer.setInterval(kTimerMs);
    connect(&timer, &QTimer::timeout, this, [this] { Tick(); });
    // The timer can start before the list exists because it fires only from the event loop, after
    // the constructor has finished.
    timer.start();
    setFocus();
    BuildList();
}

ArtThumbnails::~ArtThumbnails()
{
    timer.stop();
}

const PreviewRef* ArtThumbnails::GetPreview(size_t index) const
{
    // Null has two meanings: the preview has not been fetched yet, or it was fetched and there is
    // none.
    return index < previews.size() ? previews[index].get() : nullptr;
}

QSize ArtThumbnails::ClientSize() const
{
    return QSize(std::max(0, width() - scrollBar->width()), height());
}

int ArtThumbnails::GetScrollPosition() const
{
    return scrollBar->value();
}

void ArtThumbnails::Refresh()
{
    // Raised first so that a Tick waiting inside Fetch can tell that its list is gone. Previews
    // and paths are cleared together to keep their indexes matched.
    ++generation;
    previews.clear();
    paths.clear();
    selected = -1;
    BuildList();
}

void ArtThumbnails::BuildList()
{
    std::vector<std::string> filtered;
    owner->GetFilteredItems(filtered);
    std::unordered_map<std::string, size_t> byPlace;
    for (size_t i = 0; i < filtered.size(); ++i) {
        // Imported items are listed whether or not they have a preview file. The others get in
        // only through a preview file found below.
        if (PathHoldsFolder(filtered[i], "\\imported\\"))
            paths.push_back(filtered[i]);
        // Of two items with the same key, emplace keeps the first.
        byPlace.emplace(PlaceKey(filtered[i]), i);
    }
    if (DataFileSystem* files = DataFileSystem::Get()) {
        for (const std::string& folder : owner->GetFolders()) {
            StringList found;
            files->ListFiles(FileKindPicture, folder + "preview\\", found);
            for (const std::string& preview : found) {
                // Imported previews are passed over here, since their items are already in the
                // list.
                if (PathHoldsFolder(preview, "\\imported\\") || !PathHoldsFolder(preview, kPreviewPrefix))
                    continue;
                if (!PathHoldsFolder(preview, ".bmp") && !PathHoldsFolder(preview, ".jpg"))
                    continue;
                // Lowering keeps the length, so a position found in this copy is also right in the
                // original spelling. The check above has made sure that the prefix is there.
                std::string lowered = preview;
                for (char& c : lowered)
                    c = c == '/' ? '\\' : ToLowerAscii(c);
                std::string item = preview;
                // Cutting the prefix out gives the item's own place:
                // "data\plant\preview\preview_fern.bmp" becomes "data\plant\fern.bmp", whose key
                // matches an item "fern" in that folder whatever its extension.
                item.erase(lowered.find(kPreviewPrefix), std::char_traits<char>::length(kPreviewPrefix));
                const auto match = byPlace.find(PlaceKey(item));
                if (match != byPlace.end())
                    paths.push_back(filtered[match->second]);
            }
        }
    }
    SortItemNames(paths);
    const std::string& current = owner->GetCurrentItem();
    // Marks the item already chosen without telling the browser again. If it is not in the list,
    // selected stays as it was, which is -1 after Refresh.
    if (!current.empty()) {
        const std::string wanted = PlaceKey(current);
        for (size_t i = 0; i < paths.size(); ++i) {
            if (PlaceKey(ResolveDataPath(paths[i])) == wanted) {
                selected = static_cast<int>(i);
                break;
            }
        }
    }
    backgroundDirty = true;
    UpdateScrollBar();
    update();
}

ArtThumbnails::Metrics ArtThumbnails::GetGridMetrics() const
{
    const QSize client = ClientSize();
    Metrics metrics;
    // At least one column and one row are assumed, so a tiny window cannot cause a division by
    // zero. Only whole cells count, and a part of a row at the bottom stays empty.
    metrics.columns = std::max(1, client.width() / cellWidth);
    metrics.visibleRows = std::max(1, client.height() / cellHeight);
    // Rounds up: 10 items in 3 columns give (10 + 2) / 3 = 4 rows, and an empty list gives 0.
    metrics.totalRows = (static_cast<int>(paths.size()) + metrics.columns - 1) / metrics.columns;
    return metrics;
}

void ArtThumbnails::UpdateScrollBar()
{
    const Metrics metrics = GetGridMetrics();
    // Goes to the page that holds the selection. With 3 columns, 2 visible rows and item 14
    // selected, 14 / 6 = 2 full pages lie before it, so the position is row 4. Without a selection
    // the grid returns to the top.
    const int position = selected >= 0 ? (selected / (metrics.columns * metrics.visibleRows)) * metrics.visibleRows : 0;
    {
        // The signals are held back while range and value change, so the dirty flag is set by hand
        // below. The range must come before the value, which the bar limits to its current range.
        const QSignalBlocker quiet(scrollBar);
        scrollBar->setRange(0, std::max(0, metrics.totalRows - metrics.visibleRows));
        scrollBar->setPageStep(metrics.visibleRows);
        scrollBar->setValue(position);
    }
    backgroundDirty = true;
}

void ArtThumbnails::ScrollTo(int position)
{
    const int before = scrollBar->value();
    scrollBar->setValue(position);
    // The bar limits the position to its range, so callers may pass any row; at either end nothing
    // moves and nothing is repainted.
    if (scrollBar->value() != before) {
        backgroundDirty = true;
        update();
    }
}

int ArtThumbnails::HitTest(QPoint point) const
{
    if (point.x() < 0 || point.y() < 0)
        return -1;
    const Metrics metrics = GetGridMetrics();
    const int column = point.x() / cellWidth;
    const int row = point.y() / cellHeight;
    // Points in the strip beside the last column or under the last whole row belong to no cell.
    if (row >= metrics.visibleRows || column >= metrics.columns)
        return -1;
    // The scroll position counts rows: at position 2 with 4 columns, row 1 and column 3 give (2 +
    // 1) * 4 + 3 = 15.
    const long long index = (static_cast<long long>(scrollBar->value()) + row) * metrics.columns + column;
    return index < static_cast<long long>(paths.size()) ? static_cast<int>(index) : -1;
}

void ArtThumbnails::Choose(int index)
{
    // The index must lie within paths; callers check or clamp it first.
    selected = index;
    owner->SelectItem(paths[static_cast<size_t>(index)]);
    update();
}

void ArtThumbnails::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    setFocus();
    const int index = HitTest(event->position().toPoint());
    if (index >= 0)
        Choose(index);
}

void ArtThumbnails::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const int index = HitTest(event->position().toPoint());
    if (index < 0)
        return;
    setFocus();
    Choose(index);
    // Comes last because it ends the chooser, which needs the item chosen by then. A double click
    // on empty space has already returned.
    owner->OnOK();
}

void ArtThumbnails::mouseMoveEvent(QMouseEvent* event)
{
    QWidget::mouseMoveEvent(event);
    // The wheel and the keys reach the grid the cursor is over.
    if (isActiveWindow())
        setFocus();
}

bool ArtThumbnails::focusNextPrevChild(bool next)
{
    // With an item chosen Tab moves the choice on.
    if (selected >= 0)
        return false;
    return QWidget::focusNextPrevChild(next);
}

void ArtThumbnails::keyPressEvent(QKeyEvent* event)
{
    if (selected < 0 || paths.empty()) {
        QWidget::keyPressEvent(event);
        return;
    }
    const Metrics metrics = GetGridMetrics();
    const int page = metrics.columns * metrics.visibleRows;
    int to = selected;
    switch (event->key()) {
    case Qt::Key_Tab:
    case Qt::Key_Right:
        to += 1;
        break;
    case Qt::Key_Left:
        to -= 1;
        break;
    case Qt::Key_Up:
        to -= metrics.columns;
        break;
    case Qt::Key_Down:
        to += metrics.columns;
        break;
    case Qt::Key_PageUp:
        to -= page;
        break;
    case Qt::Key_PageDown:
        to += page;
        break;
    default:
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
    // A step past either end stops at the first or last item: from item 8 of 10 in 4 columns, Down
    // asks for 12 and gets 9.
    MoveSelection(std::clamp(to, 0, static_cast<int>(paths.size()) - 1));
}

void ArtThumbnails::MoveSelection(int to)
{
    if (to == selected)
        return;
    const Metrics metrics = GetGridMetrics();
    Choose(to);
    const int row = to / metrics.columns;
    const int position = scrollBar->value();
    // Scrolls just far enough to show the row: for row 7 with 3 visible rows the position becomes
    // 5, which shows rows 5 to 7.
    if (row - position >= metrics.visibleRows)
        ScrollTo(row - metrics.visibleRows + 1);
    else if (row < position)
        ScrollTo(row);
}

void ArtThumbnails::wheelEvent(QWheelEvent* event)
{
    event->accept();
    const int delta = event->angleDelta().y();
    if (delta == 0)
        return;
    const uint32_t lines = QtWheelSteps::ScrollLines();
    const Metrics metrics = GetGridMetrics();
    if (lines == QtWheelSteps::kPageScroll) {
        ScrollTo(scrollBar->value() + (delta > 0 ? -metrics.visibleRows : metrics.visibleRows));
        return;
    }
    // One step is one row. Half a notch at 3 lines a notch gives 1 step; a turn too small for a
    // whole step does nothing.
    const long long steps = static_cast<long long>(lines) * std::abs(delta) / QtWheelSteps::kNotch;
    if (steps < 1)
        return;
    // More steps than there are rows make no difference, and the limit keeps the value within an
    // int.
    const long long moved = std::min<long long>(steps, metrics.totalRows + 1);
    ScrollTo(scrollBar->value() + static_cast<int>(delta > 0 ? -moved : moved));
}

void ArtThumbnails::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, scrollBar);
    // The bar gets its width before UpdateScrollBar runs, because ClientSize subtracts that width
    // to find the columns.
    scrollBar->setGeometry(std::max(0, width() - bar), 0, bar, height());
    backgroundDirty = true;
    UpdateScrollBar();
}

void ArtThumbnails::Tick()
{
    // Fetch can let other events through, the timer's among them; ticking keeps a second Tick from
    // starting inside the first.
    if (ticking || previews.size() >= paths.size())
        return;
    ChooserPreviews& source = ChooserPreviews::Get();
    if (source.IsBusy())
        return;
    ticking = true;
    ControlClock& clock = ControlClock::Get();
    const uint32_t start = clock.NowMs();
    const uint64_t listed = generation;
    bool fetched = false;
    do {
        // A copy, not a reference: Refresh may clear paths while Fetch is running.
        const std::string item = paths[previews.size()];
        // A model the cache may light shows a progress dialog that lets other events through: the chooser takes
        // no input meanwhile (the keyboard focus comes back after it).
        const bool mayRender = owner->GetKind() == FileKindModel && PathHoldsFolder(item, "imported");
        // Disabling the chooser takes the focus away, so the widget that had it is remembered. The
        // QPointer turns null if that widget is destroyed meanwhile.
        QPointer<QWidget> focused = mayRender ? QApplication::focusWidget() : nullptr;
        if (mayRender)
            owner->setEnabled(false);
        std::unique_ptr<PreviewRef> reference = source.Fetch(owner->GetKind(), item);
        if (mayRender) {
            owner->setEnabled(true);
            if (focused)
                focused->setFocus();
        }
        // The list made again meanwhile starts its own loading.
        if (generation != listed)
            break;
        // A null result is stored too; it holds the item's place and keeps it from being asked for
        // again.
        previews.push_back(std::move(reference));
        fetched = true;
    } while (previews.size() < paths.size() && clock.NowMs() - start < kTickBudgetMs);
    ticking = false;
    if (fetched)
        update();
}

void ArtThumbnails::RebuildBackground()
{
    const QSize client = ClientSize();
    background = Bitmap::MakeOffscreen(std::max(1, client.width()), std::max(1, client.height()));
    backgroundDirty = false;
    if (background.isNull())
        return;
    QPainter painter(&background);
    const UISkin& skin = UISkin::Current();
    const QPoint origin = UISkin::ScreenOrigin(this);
    skin.FillBackground(painter, background.rect(), origin);
    const Metrics metrics = GetGridMetrics();
    // The index of the first item in sight: position 3 with 4 columns starts at item 12. DrawCells
    // uses the same rule, so frames and pictures line up.
    const int first = std::clamp(scrollBar->value(), 0, std::max(0, metrics.totalRows - 1)) * metrics.columns;
    for (int row = 0; row < metrics.visibleRows; ++row)
        for (int column = 0; column < metrics.columns; ++column) {
            const long long index = first + static_cast<long long>(row) * metrics.columns + column;
            if (index < static_cast<long long>(paths.size()))
                skin.DrawOnBackground(painter, frame, QPoint(column * cellWidth, row * cellHeight), origin);
        }
}

void ArtThumbnails::DrawCells(QPainter& painter)
{
    if (paths.empty()) {
        painter.setFont(emptyFont);
        painter.setPen(Qt::black);
        painter.drawText(QRect(QPoint(0, 0), ClientSize()), Qt::AlignCenter | Qt::TextSingleLine,
                         QString::fromStdString(StringResourceFirstLine(kNoItemsStringId)));
        return;
    }
    const Metrics metrics = GetGridMetrics();
    const int first = std::clamp(scrollBar->value(), 0, std::max(0, metrics.totalRows - 1)) * metrics.columns;
    const QFontMetrics fontMetrics(UIValues::Font());
    painter.setFont(UIValues::Font());
    for (int row = 0; row < metrics.visibleRows; ++row)
        for (int column = 0; column < metrics.columns; ++column) {
            const long long at = first + static_cast<long long>(row) * metrics.columns + column;
            if (at >= static_cast<long long>(paths.size()))
                continue;
            const auto index = static_cast<size_t>(at);
            const QPoint cell(column * cellWidth, row * cellHeight);
            const QRect picture = PictureArea().translated(cell);
            const QRect label = LabelArea().translated(cell);
            const bool isSelected = static_cast<int>(index) == selected;
            // A cell whose preview is null or still to come shows its title only; the choice's
            // border and label colour are drawn together with a picture.
            if (index < previews.size() && previews[index]) {
                // Converted as it is drawn: only the cells in sight hold a picture of their own.
                const DibSection* bitmap = previews[index]->GetData();
                const QImage shown = bitmap ? Thumbnail::ImageOf(*bitmap) : QImage();
                // At most a kSide square from the image's top left corner is used, scaled to the
                // picture area.
                if (!shown.isNull())
                    painter.drawImage(picture, shown,
                                      QRect(0, 0, std::min(shown.width(), PreviewCache::kSide),
                                            std::min(shown.height(), PreviewCache::kSide)));
                // The pen lies inside the picture's area: 1 pixel black, or 4 pixels of the choice's cyan.
                const int pen = isSelected ? 4 : 1;
                const QColor color = isSelected ? QColor::fromRgb(kSelectedColor) : QColor(Qt::black);
                painter.setPen(Qt::NoPen);
                painter.setBrush(color);
                // Four filled strips make the border, with the side strips fitted between the top
                // and bottom ones. QRect's right() is the last pixel inside, hence the + 1: with
                // right() 99 and a pen of 4, the strip covers 96 to 99.
                const QRect inner = picture.adjusted(pen, pen, -pen, -pen);
                painter.drawRect(QRect(picture.left(), picture.top(), picture.width(), pen));
                painter.drawRect(QRect(picture.left(), picture.bottom() + 1 - pen, picture.width(), pen));
                painter.drawRect(QRect(picture.left(), inner.top(), pen, inner.height()));
                painter.drawRect(QRect(picture.right() + 1 - pen, inner.top(), pen, inner.height()));
                painter.setBrush(Qt::NoBrush);
                if (isSelected)
                    painter.fillRect(label, color);
            }
            painter.setPen(Qt::black);
            const QString title = QString::fromStdString(FileTitle(paths[index]));
            painter.drawText(label, Qt::AlignCenter | Qt::TextSingleLine,
                             fontMetrics.elidedText(title, Qt::ElideRight, label.width()));
        }
}

QImage ArtThumbnails::Render()
{
    if (backgroundDirty)
        RebuildBackground();
    // Cells are drawn on a copy, so the cached background stays free of them and a new choice or
    // preview does not force a rebuild.
    QImage buffer = background.copy();
    if (buffer.isNull())
        return buffer;
    QPainter painter(&buffer);
    DrawCells(painter);
    return buffer;
}

void ArtThumbnails::paintEvent(QPaintEvent*)
{
    const QImage buffer = Render();
    if (buffer.isNull())
        return;
    QPainter window(this);
    window.drawImage(QPoint(0, 0), buffer);
}
