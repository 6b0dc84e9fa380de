/*
 * Prints the scene from straight above at a chosen scale, spread over as many pages as that takes.
 * The constructor measures the printable page and the area to print; the two length fields then
 * give a ratio, from which CountPages derives the page grid for the label and the OK button.
 * accept() tidies the fields, stores the scale in the settings and calls Print, which reads it
 * back from there. For each page RenderPage fills one square picture tile by tile, and Print
 * stretches the page's part of it onto the paper and adds crop marks.
 */
#include "app/dialogs/PrintScaleDlg.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <filesystem>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPrinter>

#include "app/base/App.h"
#include "app/base/PumpPendingMessages.h"
#include "app/controls/Button.h"
#include "app/controls/ControlEvent.h"
#include "app/controls/Edit.h"
#include "app/controls/Groupbox.h"
#include "app/controls/StaticText.h"
#include "app/dialogs/DialogButtons.h"
#include "app/dialogs/DialogUnits.h"
#include "app/dialogs/ProgressDlg.h"
#include "app/document/Scene.h"
#include "app/document/SceneShell.h"
#include "app/document/Settings.h"
#include "core/image/DibSection.h"
#include "core/math/Matrix.h"
#include "core/math/ViewMatrix.h"
#include "core/text/PathUtils.h"
#include "core/text/Units.h"
#include "engine/device/Device.h"
#include "platform/resources/StringTable.h"

namespace {

constexpr int kGroupId = 4268;
// Message box types: a question with Yes and No.
constexpr uint32_t kYesNoBox = 4;

float ParseLengthText(const QString& text)
{
    return ParseValue(UnitKind::Length, text.toStdString());
}

// Below the range, or no length at all, is the lowest value; above it the highest.
float Clamp(float value, float low, float high)
{
    // The finite test is needed for NaN, which fails both comparisons and would otherwise be
    // returned as it is. Infinity ends at the low value too, not at the high one.
    if (!std::isfinite(value) || value < low)
        return low;
    return std::min(value, high);
}

QString FormatLengthText(float inches)
{
    return QString::fromStdString(FormatValue(UnitKind::Length, inches, 2));
}

// The text with each "%d" replaced by the next number, in order (a text from the string table, never a format
// handed to printf).
QString FillNumbers(const std::string& text, std::initializer_list<int> numbers)
{
    std::string out;
    auto next = numbers.begin();
    for (size_t i = 0; i < text.size(); ++i) {
        // With the numbers 6, 3 and 2, "%d pages (%d x %d)" becomes "6 pages (3 x 2)". Once the
        // numbers are used up, a further "%d" is copied unchanged.
        if (text[i] == '%' && i + 1 < text.size() && text[i + 1] == 'd' && next != numbers.end()) {
            out += std::to_string(*next++);
            ++i;
        } else {
            out += text[i];
        }
    }
    return QString::fromStdString(out);
}

// The 24-bit rendering as a picture (rows top-down).
QImage ToImage(const DibSection& dib)
{
    QImage picture(dib.Width(), dib.Height(), QImage::Format_RGB32);
    // Qt gives a null image when the size is zero or the memory is not available; there are no
    // rows to write then.
    if (picture.isNull())
        return picture;
    for (int32_t y = 0; y < dib.Height(); ++y) {
        const uint8_t* row = dib.Row(y);
        auto* out = reinterpret_cast<QRgb*>(picture.scanLine(y));
        // The source bytes lie in the order blue, green, red, so red is taken from offset 2.
        for (int32_t x = 0; x < dib.Width(); ++x)
            out[x] = qRgb(row[3 * x + 2], row[3 * x + 1], row[3 * x]);
    }
    return picture;
}

} // namespace

PrintScaleDlg::Pages PrintScaleDlg::CountPages(const Box& box, float ratio, double width, double height)
{
    Pages pages;
    // Written as a negated comparison so that a NaN ratio is turned away as well as zero and
    // negative ones.
    if (width <= 0.0 || height <= 0.0 || !(ratio > 0.0f))
        return pages;
    // Adding 0.99 and cutting off the fraction rounds up but forgives an overhang of less than
    // about a hundredth of a page. An area 2400 long at 1/120 is 20 on paper; on a page 8 wide
    // that is 2.5, plus 0.99 is 3.49, so 3 pages. 2.005 pages would stay at 2.
    const double across = (double(box.max.x) - box.min.x) * ratio / width + 0.99;
    const double down = (double(box.max.z) - box.min.z) * ratio / height + 0.99;
    // A page count beyond any printer's is as good as infinite; it only has to stay above the maximum.
    pages.across = std::max(1, static_cast<int>(std::clamp(across, 0.0, 100000.0)));
    pages.down = std::max(1, static_cast<int>(std::clamp(down, 0.0, 100000.0)));
    return pages;
}

// Gives the area in the ground plane, x across and z down the pages. If the first bounds are empty
// a second query with the last flag set is tried; if that is empty too, the empty box is returned
// without margins, and Print refuses it.
Box PrintScaleDlg::PrintArea()
{
    Box box;
    if (Scene* scene = Scene::Get()) {
        scene->GetBounds(box, false, false);
        if (box.IsEmpty())
            scene->GetBounds(box, false, true);
    }
    if (box.IsEmpty())
        return box;
    // Only x and z get the margin. The height is left as it is, since RenderPage uses it just to
    // place the camera.
    box.min.x -= kMargin;
    box.min.z -= kMargin;
    box.max.x += kMargin;
    box.max.z += kMargin;
    return box;
}

PrintScaleDlg::PrintScaleDlg(QWidget* parent, QPrinter& printerIn) : SkinDialog(parent), printer(printerIn)
{
    setWindowTitle(QStringLiteral("Print to scale"));
    setWindowIcon(QApplication::windowIcon());
    setModal(true);
    setFixedSize(DialogX(208), DialogY(113));
    // The printable rectangle inside the margins, in printer pixels. Dividing by the resolution
    // gives inches: 4800 pixels at 600 per inch are 8 inches.
    const QRect page = printer.pageLayout().paintRectPixels(printer.resolution());
    pageWidthPx = page.width();
    pageHeightPx = page.height();
    // At least 1, as it is a divisor below.
    const int resolution = std::max(printer.resolution(), 1);
    dpiX = resolution;
    pageWidth = double(pageWidthPx) / resolution;
    pageHeight = double(pageHeightPx) / resolution;
    // Measured once, so the page count shown and the pages printed rest on the same area.
    area = PrintArea();

    // Scale used when there are no settings: 1 on paper for 120 in the design. Print falls back to
    // the same pair.
    float paper = 1.0f;
    float design = 120.0f;
    if (const Settings* settings = Settings::Get()) {
        paper = settings->printScalePaper;
        design = settings->printScaleWorld;
    }
    (new Groupbox(false, this))->Create(this, DialogRect(7, 7, 194, 78), kGroupId, QStringLiteral("Set print scale"));
    auto* paperEdit = new Edit(this);
    // The labels as wide as their texts in the program's font; the edits give up the room.
    paperEdit->Create(this, DialogRect(13, 21, 38, 12), kPaperId, FormatLengthText(paper));
    (new StaticText(true, this))->Create(this, DialogRect(53, 23, 66, 10), 0, QStringLiteral("on paper equals: "));
    auto* designEdit = new Edit(this);
    designEdit->Create(this, DialogRect(120, 21, 38, 12), kDesignId, FormatLengthText(design));
    (new StaticText(true, this))->Create(this, DialogRect(160, 23, 36, 10), 0, QStringLiteral("in design"));
    auto* count = new StaticText(true, this);
    count->Create(this, DialogRect(15, 39, 180, 10), kPagesId, QString());
    auto* note = new StaticText(true, this);
    note->Create(this, DialogRect(15, 53, 180, 28), 0,
                 QStringLiteral("Note: When multiple pages are required, crop marks will be printed to show you "
                                "where the pages join together."));
    note->setWordWrap(true);
    // A field can be left by losing the focus, seen by the event filter, or by Enter, reported by
    // editingFinished. LeaveField can therefore run twice for one exit.
    for (QLineEdit* edit : {static_cast<QLineEdit*>(paperEdit), static_cast<QLineEdit*>(designEdit)}) {
        edit->installEventFilter(this);
        const int id = edit == paperEdit ? kPaperId : kDesignId;
        connect(edit, &QLineEdit::editingFinished, this, [this, id] { LeaveField(id); });
    }
    auto* ok = new ::Button(false, this);
    ok->Create(this, DialogRect(43, 92, 50, 14), 1, QStringLiteral("OK"));
    ok->setDefault(true);
    (new ::Button(false, this))->Create(this, DialogRect(97, 92, 50, 14), 2, QStringLiteral("Cancel"));
    (new ::Button(false, this))->Create(this, DialogRect(151, 92, 50, 14), kHelpId, QStringLiteral("Help"));
    // Comes after the label and the OK button exist, because it sets the text of one and the
    // enabled state of the other.
    UpdatePages();
}

PrintScaleDlg::~PrintScaleDlg() = default;

QWidget* PrintScaleDlg::Control(int id) const
{
    return findChild<QWidget*>(QString::number(id), Qt::FindDirectChildrenOnly);
}

// Paper length divided by design length, read from the texts as they stand: 1 inch for 120 inches
// gives 1/120. A missing field or a design length that is not positive gives 0, which CountPages
// treats as no usable scale.
float PrintScaleDlg::Ratio() const
{
    const auto* paper = dynamic_cast<const QLineEdit*>(Control(kPaperId));
    const auto* design = dynamic_cast<const QLineEdit*>(Control(kDesignId));
    if (!paper || !design)
        return 0.0f;
    const float designLength = ParseLengthText(design->text());
    return designLength > 0.0f ? ParseLengthText(paper->text()) / designLength : 0.0f;
}

PrintScaleDlg::Pages PrintScaleDlg::CurrentPages() const
{
    return CountPages(area, Ratio(), pageWidth, pageHeight);
}

QString PrintScaleDlg::PagesText() const
{
    const auto* label = dynamic_cast<const QLabel*>(Control(kPagesId));
    return label ? label->text() : QString();
}

void PrintScaleDlg::UpdatePages()
{
    // With no printable width there is nothing to count; the label and the button stay as they
    // are.
    if (pageWidthPx == 0)
        return;
    const Pages pages = CurrentPages();
    QString text;
    // Above the maximum the label says so and OK is disabled, until a field is left with a scale
    // that needs fewer pages.
    const bool allowed = pages.Count() <= kMaxPages;
    if (!allowed)
        text = QString::fromStdString(LoadString(kTooManyPages));
    else if (pages.Count() == 1)
        text = QString::fromStdString(LoadString(kOnePageMessage));
    else
        text = FillNumbers(LoadString(kPagesMessage), {pages.Count(), pages.across, pages.down});
    if (auto* label = dynamic_cast<QLabel*>(Control(kPagesId)))
        label->setText(text);
    if (QWidget* ok = Control(1))
        ok->setEnabled(allowed);
}

// Brings the field's length into its range and writes it back formatted, so the user sees the
// value that counts. The page count is taken afterwards because it is computed from the field
// texts.
void PrintScaleDlg::LeaveField(int id)
{
    auto* edit = dynamic_cast<QLineEdit*>(Control(id));
    if (!edit || (id != kPaperId && id != kDesignId))
        return;
    const float value = id == kDesignId ? Clamp(ParseLengthText(edit->text()), kMinDesign, kMaxDesign)
                                        : Clamp(ParseLengthText(edit->text()), kMinPaper, kMaxPaper);
    edit->setText(FormatLengthText(value));
    UpdatePages();
}

void PrintScaleDlg::accept()
{
    // The field being edited may not have been left yet, so both are put in range before they are
    // read.
    LeaveField(kPaperId);
    LeaveField(kDesignId);
    if (Settings* settings = Settings::Get()) {
        const auto* paper = dynamic_cast<const QLineEdit*>(Control(kPaperId));
        const auto* design = dynamic_cast<const QLineEdit*>(Control(kDesignId));
        // Must happen before Print, which takes the scale from the settings and not from the
        // fields.
        settings->printScaleWorld = Clamp(ParseLengthText(design->text()), kMinDesign, kMaxDesign);
        settings->printScalePaper = Clamp(ParseLengthText(paper->text()), kMinPaper, kMaxPaper);
    }
    hide();
    lastOutcome = Print();
    // Only a refusal, such as answering No to the page question, brings the dialog back for
    // another try. A cancelled or failed print closes it like a finished one, and lastOutcome
    // tells them apart.
    if (lastOutcome == Outcome::Refused) {
        show();
        return;
    }
    SkinDialog::accept();
}

// Renders a square of the design with the given centre and side into the picture. The step counter
// runs on from page to page, and cancelled is the flag the progress dialog was given, so it can
// change while messages are pumped.
void PrintScaleDlg::RenderPage(float centerX, float centerZ, float side, QImage& picture, ProgressDlg& progress,
                               int& step, bool& cancelled)
{
    SceneShell::ViewLens lens;
    SceneShell::Get().GetViewLens(lens);
    Matrix projection;
    // An orthographic projection has no perspective: an object keeps its printed size whatever its
    // height, which a true scale depends on.
    Matrix::SetOrtho(projection, side / 8.0f, 1.0f, lens.nearPlane, lens.farPlane);
    // The camera looks straight down from above the highest point of the area, +z up in the picture.
    const float top = std::max(area.IsEmpty() ? 0.0f : area.max.y, 0.0f) + side / 8.0f;
    QPainter painter(&picture);
    for (int i = 0; i < kTiles && !cancelled; ++i)
        for (int j = 0; j < kTiles && !cancelled; ++j) {
            ++step;
            progress.SetPos(step);
            // Lets the progress dialog react to its Cancel button. The flag is tested again right
            // after, so no further tile is rendered.
            PumpPendingMessages();
            if (cancelled)
                break;
            // Centre of the tile. With a side of 80 and tiles of 10, j = 0 gives centerX - 35 and
            // i = 0 gives centerZ + 35; z falls as i grows because picture rows run downwards.
            const float x = centerX - side / 2.0f + (j + 0.5f) * side / kTiles;
            const float z = centerZ + side / 2.0f - (i + 0.5f) * side / kTiles;
            ViewMatrix view;
            // The view runs along the y axis, so y cannot serve as the up direction; +z takes its
            // place.
            view.LookAt(Vec3(x, top, z), Vec3(x, top - 1.0f, z), Vec3(0.0f, 0.0f, 1.0f));
            std::unique_ptr<DibSection> dib =
                CurrentDevice
                    ? CurrentDevice->RenderToImage(view, nullptr, kTile, kTile, 0xFF000000u, projection, nullptr)
                    : nullptr;
            // ToImage reads three bytes a pixel, so a rendering of another depth counts as failed.
            if (!dib || dib->BitsPerPixel() != 24) {
                App::ErrorBox(kRenderFailedMessage, nullptr, this);
                continue;
            }
            painter.drawImage(QPoint(kTile * j, kTile * i), ToImage(*dib));
        }
}

// Marks only the edges that join another page, with a short line along the edge at both of its
// ends. On the left page of two side by side, just the right edge is marked.
void PrintScaleDlg::DrawCropMarks(QPainter& painter, int column, int row, int columns, int rows) const
{
    // A twenty-fifth of an inch wide and a third of an inch long: 24 and 200 pixels at 600 per
    // inch.
    const int width = std::max(1, dpiX / 25);
    const int length = dpiX / 3;
    const int right = pageWidthPx - 1;
    const int bottom = pageHeightPx - 1;
    painter.setPen(QPen(Qt::black, width, Qt::SolidLine, Qt::FlatCap));
    if (column > 0) {
        painter.drawLine(0, 0, 0, length);
        painter.drawLine(0, bottom, 0, bottom - length);
    }
    if (column < columns - 1) {
        painter.drawLine(right, 0, right, length);
        painter.drawLine(right, bottom, right, bottom - length);
    }
    if (row > 0) {
        painter.drawLine(0, 0, length, 0);
        painter.drawLine(right, 0, right - length, 0);
    }
    if (row < rows - 1) {
        painter.drawLine(0, bottom, length, bottom);
        painter.drawLine(right, bottom, right - length, bottom);
    }
}

// Checks everything that can be refused before the printer is touched, then prints page by page.
// Refused means no job was started; from painter.begin on, each way out except Printed goes
// through the failed helper.
PrintScaleDlg::Outcome PrintScaleDlg::Print()
{
    const Settings* settings = Settings::Get();
    const float world = settings ? settings->printScaleWorld : 120.0f;
    const float paper = settings ? settings->printScalePaper : 1.0f;
    const float ratio = paper / std::max(world, kMinDesign);
    if (!(ratio > 0.0f) || pageWidth <= 0.0 || pageHeight <= 0.0 || area.IsEmpty())
        return Outcome::Refused;
    // Design length that one page covers: 8 inches of paper at 1/120 hold 960 inches.
    const float tileW = static_cast<float>(pageWidth / ratio);
    const float tileH = static_cast<float>(pageHeight / ratio);
    const Pages pages = CountPages(area, ratio, pageWidth, pageHeight);
    if (pages.Count() > kMaxPages)
        return Outcome::Refused;
    if (pages.Count() >= kConfirmPages) {
        const std::string count = std::to_string(pages.Count());
        if (App::MessageBox(kConfirmMessage, count.c_str(), kYesNoBox, this) != App::kIdYes)
            return Outcome::Refused;
    }

    const Scene* scene = Scene::Get();
    const std::string title = scene ? scene->GetTitle() : std::string();
    printer.setDocName(QString::fromStdString(LoadString(kDocumentName) + " - " + FileTitle(title)));
    // Empty unless the output goes to a file; taken here for the clean-up below.
    const std::string file = printer.outputFileName().toStdString();
    // The painter has to be ended before the job is aborted, and the file is removed last. Called
    // with null when painting never began. A file that cannot be removed is ignored.
    auto failed = [this, &file](QPainter* painter) {
        if (painter && painter->isActive())
            painter->end();
        printer.abort();
        // A document that did not finish leaves no file that looks finished.
        if (!file.empty()) {
            std::error_code error;
            std::filesystem::remove(file, error);
        }
    };
    QPainter painter;
    if (!painter.begin(&printer)) {
        App::Log("Print to scale: the printer refused the job");
        failed(nullptr);
        App::MessageBox(kPrintFailedMessage, nullptr, 0x10, this);
        return Outcome::Failed;
    }
    bool cancelled = false;
    // Kept apart from cancelled because a broken job is reported in a message box, while one the
    // user cancelled ends silently.
    bool broken = false;
    {
        ProgressDlg progress;
        progress.Create(LoadString(kProgressCaption), &cancelled);
        // One step for each tile of each page.
        progress.SetRange(pages.Count() * kTiles * kTiles);
        // A single picture serves all pages in turn, so the memory needed does not grow with the
        // page count.
        QImage picture(kPagePicture, kPagePicture, QImage::Format_RGB32);
        if (picture.isNull()) {
            broken = true;
        } else {
            picture.fill(Qt::white);
        }
        // The rendered square is as long as the page's longer side, so it covers the whole page;
        // the band is the centred part that belongs to the page. For a page of 960 by 1200 the
        // aspect is 0.8, and a picture 1000 wide would give a band 800 wide starting at 100.
        const float side = std::max(tileW, tileH);
        const double aspect = double(tileW) / tileH;
        QRect band;
        if (aspect >= 1.0) {
            const int h = static_cast<int>(std::lround(kPagePicture / aspect));
            band = QRect(0, (kPagePicture - h) / 2, kPagePicture, std::max(h, 1));
        } else {
            const int w = static_cast<int>(std::lround(kPagePicture * aspect));
            band = QRect((kPagePicture - w) / 2, 0, std::max(w, 1), kPagePicture);
        }
        int step = 0;
        for (int page = 0; page < pages.Count() && !cancelled && !broken; ++page) {
            // Pages go row by row: with 3 across, page 4 is row 1, column 1.
            const int row = page / pages.across;
            const int column = page % pages.across;
            // Beginning the painter has already opened the first page, so a new one is asked for
            // only from the second on.
            if (page > 0 && !printer.newPage()) {
                broken = true;
                break;
            }
            // Columns run from the smallest x to the right and rows from the largest z downwards,
            // which matches the picture's orientation, so the sheets join as they come out.
            const float centerX = area.min.x + tileW / 2.0f + column * tileW;
            const float centerZ = area.max.z - tileH / 2.0f - row * tileH;
            RenderPage(centerX, centerZ, side, picture, progress, step, cancelled);
            if (cancelled)
                break;
            // Stretches the band over the full printable area; this is where the picture takes on
            // the printed scale.
            painter.drawImage(QRect(0, 0, pageWidthPx, pageHeightPx), picture, band);
            DrawCropMarks(painter, column, row, pages.across, pages.down);
            if (printer.printerState() == QPrinter::Error)
                broken = true;
        }
    }
    SetCurrentFolder(HomeFolder());
    if (cancelled) {
        failed(&painter);
        return Outcome::Cancelled;
    }
    // When broken is set, painter.end() is not evaluated and the painter is still active; the
    // failed helper then ends it. Otherwise ending it completes the document, and the printer's
    // state is checked once more after that.
    if (broken || !painter.end() || printer.printerState() == QPrinter::Error) {
        App::Log("Print to scale: a page could not be printed");
        failed(&painter);
        App::MessageBox(kPrintFailedMessage, nullptr, 0x10, this);
        return Outcome::Failed;
    }
    return Outcome::Printed;
}

bool PrintScaleDlg::OnControlEvent(const ControlEvent& event)
{
    if (event.Message() != ControlEvent::kCommand)
        return false;
    return HandleDialogButton(*this, event.Id(), kHelpTopic);
}

// Tidies a length field when it loses the focus, then hands the event on, so the edit still does
// its own focus handling.
bool PrintScaleDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusOut) {
        if (watched == Control(kPaperId))
            LeaveField(kPaperId);
        else if (watched == Control(kDesignId))
            LeaveField(kDesignId);
    }
    return SkinDialog::eventFilter(watched, event);
}

void PrintScaleDlg::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_F1) {
        SceneShell::Get().ShowHelp(kHelpTopic);
        event->accept();
        return;
    }
    SkinDialog::keyPressEvent(event);
}
