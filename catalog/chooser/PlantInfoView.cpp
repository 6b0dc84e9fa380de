/*
 * Fills a read-only text pane with the description of the chosen item and makes the addresses in
 * it clickable. ShowItem clears the document and builds it again from the top with StartParagraph,
 * AppendText and LineBreak, which all work at the document's end. AppendText turns the runs that
 * FindLinks reports into anchors, and the mouse handlers look those anchors up again under the
 * pointer. Init has to run before ShowItem if plant details are to appear, because the record and
 * the plant mode come from the owner.
 */
#include "catalog/chooser/PlantInfoView.h"

#include <cmath>

#include <QMouseEvent>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextCursor>

#include "app/controls/UIValues.h"
#include "app/dialogs/DesktopOpen.h"
#include "catalog/chooser/ArtBrowser.h"
#include "core/io/PropertyStream.h"
#include "core/io/ResourceInfo.h"
#include "core/text/PathUtils.h"
#include "core/text/StringResource.h"
#include "core/text/TextUtils.h"
#include "core/text/Units.h"

namespace {

constexpr int kCurrentSelectionId = 1533;
constexpr int kNoSelectionId = 1534;
constexpr int kBotanicalId = 1528;
constexpr int kZonesId = 1529;
constexpr int kCategoryId = 1530;
constexpr int kHeightId = 1531;
constexpr int kOpenErrorId = 1100;
constexpr const char* kAllZones = "1,2,3,4,5,6,7,8,9,10,11";
constexpr size_t kLongestCategory = 299;

// Twips (1440 an inch) to pixels at 96 dots an inch.
qreal Pixels(int twips)
{
    return twips * 96.0 / 1440.0;
}

QString Text(int id)
{
    return QString::fromStdString(StringResourceFirstLine(id));
}

} // namespace

PlantInfoView::PlantInfoView(QWidget* parent) : QTextEdit(parent)
{
    setFrameShape(QFrame::NoFrame);
    // Without tracking, move events come only while a button is held, and the hand cursor would
    // not appear over a link.
    viewport()->setMouseTracking(true);
}

void PlantInfoView::Init(ArtBrowser* browser)
{
    owner = browser;
    QPalette colours = palette();
    colours.setColor(QPalette::Base, QColor::fromRgb(kBackground));
    setPalette(colours);
    setReadOnly(true);
    setTextInteractionFlags(Qt::TextSelectableByMouse);
    setUndoRedoEnabled(false);
    setLineWrapMode(QTextEdit::WidgetWidth);
}

std::string PlantInfoView::Singular(const std::string& category)
{
    static constexpr const char* kPlurals[][2] = {
        {"Annuals", "Annual"}, {"Perennials", "Perennial"}, {"Trees", "Tree"}, {"Shrubs", "Shrub"}};
    for (const auto& pair : kPlurals)
        if (EqualsNoCase(category, pair[0]))
            return pair[1];
    // A category outside the table keeps its form and is only cut to length.
    return category.substr(0, kLongestCategory);
}

std::vector<std::pair<int, int>> PlantInfoView::FindLinks(const QString& text)
{
    static const QStringList kStarts = {QStringLiteral("http://"), QStringLiteral("https://"), QStringLiteral("ftp://"),
                                        QStringLiteral("file:"),   QStringLiteral("mailto:"),  QStringLiteral("www.")};
    std::vector<std::pair<int, int>> links;
    int at = 0;
    while (at < text.size()) {
        // A link starts at the beginning of the text or after white space, so "seewww.a.com" holds
        // none.
        const bool wordStart = at == 0 || text[at - 1].isSpace();
        bool found = false;
        if (wordStart) {
            for (const QString& start : kStarts) {
                if (text.mid(at, start.size()).compare(start, Qt::CaseInsensitive) != 0)
                    continue;
                int end = at + static_cast<int>(start.size());
                while (end < text.size() && !text[end].isSpace())
                    ++end;
                if (end > at + start.size()) {
                    links.emplace_back(at, end - at);
                    at = end;
                    found = true;
                }
                // No start is the beginning of another one, so after the first match the rest need
                // not be tried.
                break;
            }
        }
        if (!found)
            ++at;
    }
    return links;
}

void PlantInfoView::AppendText(const QString& text, const char* face, int points, QColor color, bool bold,
                               bool underline, bool italic)
{
    (void)face; // Every designed face is shown in the interface's.
    QTextCharFormat format;
    QFont font(QString::fromLatin1(UIValues::kFontFamily));
    // The size is set in pixels at 96 dots an inch whatever the screen: 9 points give 12 pixels,
    // 10 give 13 and 14 give 19.
    font.setPixelSize(static_cast<int>(std::lround(points * 96.0 / 72.0)));
    font.setBold(bold);
    font.setItalic(italic);
    font.setUnderline(underline);
    format.setFont(font);
    format.setForeground(color);
    QTextCursor cursor(document());
    cursor.movePosition(QTextCursor::End);
    int at = 0;
    // The runs come in ascending order and don't overlap, so the plain text between them can be
    // inserted on the way and "at" only moves forward.
    for (const auto& [start, length] : FindLinks(text)) {
        if (start > at)
            cursor.insertText(text.mid(at, start - at), format);
        QTextCharFormat link = format;
        link.setAnchor(true);
        link.setAnchorHref(text.mid(start, length));
        link.setFontUnderline(true);
        cursor.insertText(text.mid(start, length), link);
        at = start + length;
    }
    if (at < text.size())
        cursor.insertText(text.mid(at), format);
}

// Formats the last paragraph in place and adds none, so a LineBreak has to come first where a new
// paragraph is wanted. A tab stop at 1800 twips lies at 120 pixels.
void PlantInfoView::StartParagraph(int indentTwips, int spaceAfterTwips, int tabTwips)
{
    QTextCursor cursor(document());
    cursor.movePosition(QTextCursor::End);
    QTextBlockFormat format = cursor.blockFormat();
    format.setLeftMargin(Pixels(indentTwips));
    format.setBottomMargin(Pixels(spaceAfterTwips));
    format.setTopMargin(0);
    QList<QTextOption::Tab> tabs;
    if (tabTwips > 0)
        tabs.append(QTextOption::Tab(Pixels(tabTwips), QTextOption::LeftTab));
    format.setTabPositions(tabs);
    cursor.setBlockFormat(format);
}

void PlantInfoView::LineBreak()
{
    // A line break ends the paragraph; the next one starts with the same paragraph format.
    QTextCursor cursor(document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertBlock(cursor.blockFormat(), cursor.charFormat());
}

void PlantInfoView::ShowItem(const std::string& path)
{
    clear();
    const std::string title = FileTitle(path);
    const QColor black(Qt::black);
    const QColor value = QColor::fromRgb(kValueColor);
    StartParagraph(50, 100, 0);
    AppendText(Text(title.empty() ? kNoSelectionId : kCurrentSelectionId), "Arial", 9, black, false, false, true);
    LineBreak();
    if (title.empty())
        return;
    StartParagraph(200, 0, 0);
    AppendText(QString::fromStdString(title), "Arial", 14, value, true, false, false);
    LineBreak();
    // Without an owner, a record or plant mode the pane ends after the item's name.
    const ResourceItem* record = owner ? owner->FindRecord(path) : nullptr;
    if (!record || !owner->IsPlantMode())
        return;
    StartParagraph(200, 0, 1800);
    // Writes the label, a tab and the value; the paragraph's tab stop lines the values up in a
    // column.
    const auto line = [&](int labelId, const std::string& shown, bool breakAfter) {
        AppendText(Text(labelId) + QLatin1Char('\t'), "Trebuchet MS", 10, black, false, false, false);
        AppendText(QString::fromStdString(shown), "Trebuchet MS", 10, value, false, false, false);
        if (breakAfter)
            LineBreak();
    };
    if (!record->BotanicalName().empty())
        line(kBotanicalId, record->BotanicalName() + " ", true);
    if (!record->tags.empty()) {
        // Joins the singular forms: Trees and Shrubs give "Tree, Shrub".
        std::string joined;
        for (const std::string& tag : record->tags)
            joined += (joined.empty() ? "" : ", ") + Singular(tag);
        line(kCategoryId, joined, true);
    }
    // Only the exact text of kAllZones becomes "all"; the same zones in another order or spacing
    // are shown as stored.
    if (const std::string& zones = record->PlantingZones(); !zones.empty())
        line(kZonesId, (zones == kAllZones ? std::string("all") : zones) + " ", true);
    if (const std::string& height = record->MatureHeight(); !height.empty()) {
        float inches = PropertyStream::ParseFloat(height.c_str());
        // An infinite or not-a-number height is shown as zero.
        if (!std::isfinite(inches))
            inches = 0.0f;
        // The last line takes no break, which would leave an empty paragraph at the end.
        line(kHeightId, FormatValue(UnitKind::Length, inches, 0), false);
    }
}

QString PlantInfoView::LinkTextAt(QPoint point) const
{
    // cursorForPosition gives the nearest text position even for a point beside the text, so the
    // point itself has to be on an anchor first.
    if (anchorAt(point).isEmpty())
        return QString();
    const QTextCursor cursor = cursorForPosition(point);
    const QTextBlock block = cursor.block();
    for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        if (!fragment.isValid() || !fragment.charFormat().isAnchor())
            continue;
        // A position lies between characters, so a point on the right half of the link's last
        // letter gives the position just behind it; hence both ends count.
        if (cursor.position() >= fragment.position() && cursor.position() <= fragment.position() + fragment.length())
            return fragment.text();
    }
    return QString();
}

void PlantInfoView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        // A press on a link stops here and does not reach the base class, where it would begin a
        // text selection.
        const QString link = LinkTextAt(event->position().toPoint());
        if (!link.isEmpty()) {
            // The link's own text goes to the opener as one argument, whatever it holds.
            const std::string target = link.toStdString();
            OpenOrTell(target, kOpenErrorId, target, this);
            event->accept();
            return;
        }
    }
    QTextEdit::mousePressEvent(event);
}

void PlantInfoView::mouseMoveEvent(QMouseEvent* event)
{
    viewport()->setCursor(anchorAt(event->position().toPoint()).isEmpty() ? Qt::IBeamCursor : Qt::PointingHandCursor);
    QTextEdit::mouseMoveEvent(event);
}
