/*
 * A modal chooser for files of one kind, which narrows the items of its folders by category and
 * returns the picked one through currentItem. The constructor gathers folders, items and the first
 * category before it makes the child widgets that depend on them. Later a category change goes
 * through SetCategory to the grid, and a pick goes through SelectItem to the info pane, the path
 * line and the OK button. The last category per class and the info pane's height are shared by all
 * choosers of the run, while the window's place is kept in the settings store.
 */
#include "catalog/chooser/ArtBrowser.h"

#include <algorithm>
#include <cctype>
#include <limits>

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>

#include "app/base/App.h"
#include "app/controls/Button.h"
#include "app/controls/ControlEvent.h"
#include "app/controls/Splitter.h"
#include "app/controls/StaticText.h"
#include "app/document/Scene.h"
#include "app/document/Settings.h"
#include "app/shell/WindowPlacement.h"
#include "catalog/chooser/ArtCategories.h"
#include "catalog/chooser/ArtThumbnails.h"
#include "catalog/chooser/PlantInfoView.h"
#include "core/io/DataFileSystem.h"
#include "core/io/ResourceInfo.h"
#include "core/text/PathUtils.h"
#include "core/text/StringList.h"
#include "core/text/TextUtils.h"
#include "platform/settings/SettingsStore.h"

namespace {

// Dialog units to pixels (the interface font's base units).
int H(int units)
{
    // Multiplying first matters, since 6 / 4 alone would be 1 in integers. The result is cut down
    // to whole pixels: 460 units give 690, and 345 give 517.
    return units * 6 / 4;
}
int V(int units)
{
    return units * 13 / 8;
}

// The run's state shared by every chooser.
struct RunState
{
    // Holds at most one pair per class, because SetCategory overwrites the pair it finds.
    std::vector<std::pair<int32_t, std::string>> lastCategoryByClass;
    int infoPaneHeight = ArtBrowser::kMaxInfoHeight;
};

RunState& Run()
{
    static RunState state;
    return state;
}

// The chooser's first size: its template's 460 x 313 dialog units, at least the smallest window.
QSize FirstSize()
{
    return QSize(std::max(H(460), ArtBrowser::kMinTrackWidth), std::max(V(313), ArtBrowser::kMinTrackHeight));
}

// A path with its separators as backslashes and its letters in lower case: the key of folders and names compared
// without regard to case or separator.
std::string Key(const std::string& path)
{
    std::string key = path;
    for (char& c : key)
        c = c == '/' ? '\\' : ToLowerAscii(c);
    return key;
}

// A piece of a zones field read as a decimal number: blanks, a sign and the digits that follow; nothing read gives
// 0, and a number beyond the int range stands at its limit (it is no zone either way).
long long ZoneNumber(const std::string& piece)
{
    size_t at = 0;
    while (at < piece.size() && std::isspace(static_cast<unsigned char>(piece[at])))
        ++at;
    bool negative = false;
    if (at < piece.size() && (piece[at] == '+' || piece[at] == '-'))
        negative = piece[at++] == '-';
    long long number = 0;
    // Limiting the number at each digit, not at the end, keeps the next multiplication by ten
    // within long long however many digits follow. Reading stops at the first other character, so
    // " 7b" gives 7.
    for (; at < piece.size() && piece[at] >= '0' && piece[at] <= '9'; ++at)
        number = std::min(number * 10 + (piece[at] - '0'), static_cast<long long>(std::numeric_limits<int>::max()));
    return negative ? -number : number;
}

// A name's position is its index in PlantSearch::categories, so the order here and the order of
// those flags must stay the same.
constexpr const char* kPlantTypes[5] = {"Annuals", "Perennials", "Water Garden", "Trees", "Shrubs"};

} // namespace

// The folder may stand anywhere in the path, not only at its start: "C:/App/Data/Plant/Trees/"
// holds "\data\plant\". The separators at both ends of the folder keep "\data\plants\" from
// matching.
bool PathHoldsFolder(const std::string& path, const std::string& folder)
{
    return Key(path).find(Key(folder)) != std::string::npos;
}

ArtBrowser::ArtBrowser(QWidget* parent, int fileKind, const std::string& chosen, const std::vector<std::string>& given,
                       const std::string& heading, int32_t forClass)
    : SkinDialog(parent), kind(fileKind), classId(forClass), title(heading)
{
    // BuildItems lists the folders that BuildFolders has gathered, so these two must keep their
    // order. The category must be settled before the category list is made, as it is passed to it.
    BuildFolders(given);
    BuildItems();
    ChooseInitialCategory(chosen);
    currentItem = chosen.empty() ? std::string() : ResolveDataPath(chosen);

    setWindowTitle(QStringLiteral("Choose artwork"));
    setWindowIcon(QApplication::windowIcon());
    setModal(true);
    setSizeGripEnabled(true);
    setMinimumSize(kMinTrackWidth, kMinTrackHeight);
    resize(FirstSize());

    // The grid first (it lists at once and starts its previews), then the categories (whose first choice may fill
    // the grid again), then the splitter.
    thumbnails = new ArtThumbnails(this);
    categories = new ArtCategories(this, title, category);
    splitter = new Splitter(this);
    splitter->Create(this, QRect(0, 0, 1, 1), kSplitterId);
    splitter->show();

    info = new PlantInfoView(this);
    info->setObjectName(QString::number(kInfoId));
    info->Init(this);
    pathText = new StaticText(false, this);
    // The rectangles given here are only first values; DoLayout places all the children before the
    // constructor ends.
    pathText->Create(this, QRect(H(4), V(297), H(345), V(12)), kPathId, QString());
    pathText->SetStyle(StaticText::kSunken | StaticText::kPathEllipsis);
    okButton = new ::Button(false, this);
    // The ids 1 for OK and 2 for Cancel are the ones OnControlEvent acts on.
    okButton->Create(this, QRect(H(353), V(296), H(50), V(14)), 1, QStringLiteral("OK"));
    okButton->setDefault(true);
    cancelButton = new ::Button(false, this);
    cancelButton->Create(this, QRect(H(406), V(296), H(50), V(14)), 2, QStringLiteral("Cancel"));
    cancelButton->setAutoDefault(false);

    // currentItem was set before the widgets existed. This second pass fills the info pane and the
    // path line and enables OK only if there is an item.
    SelectItem(currentItem);
    DoLayout();
    RestorePlacement();
    thumbnails->setFocus();
}

ArtBrowser::~ArtBrowser() = default;

std::vector<std::string> ArtBrowser::SplitFolders(const std::string& list)
{
    std::vector<std::string> parts;
    SplitString(list, parts, ',');
    return parts;
}

void ArtBrowser::BuildFolders(const std::vector<std::string>& given)
{
    for (const std::string& entry : given) {
        if (entry.empty())
            continue;
        const PathParts parts = SplitPath(MakeAbsolutePath(entry));
        std::string folder = parts.drive + parts.folder;
        AppendBackslash(folder);
        if (folder.empty())
            continue;
        folders.push_back(folder);
    }
    // Only the first folder decides whether the plant search can apply in MatchesFilter.
    plantMode = kind == FileKindModel && !folders.empty() && PathHoldsFolder(folders.front(), "\\data\\plant\\");
    DataFileSystem* files = DataFileSystem::Get();
    if (!files)
        return;
    // The count is taken before the loop because the loop appends to the same vector. Otherwise
    // each added folder would be probed in turn for an "imported" folder of its own. The new
    // folders come after all the given ones, and their items therefore do too.
    const size_t givenCount = folders.size();
    for (size_t i = 0; i < givenCount; ++i) {
        const std::string imported = folders[i] + "imported\\";
        StringList found;
        files->ListFiles(kind, imported, found);
        if (!found.empty())
            folders.push_back(imported);
    }
}

void ArtBrowser::BuildItems()
{
    DataFileSystem* files = DataFileSystem::Get();
    if (!files)
        return;
    for (const std::string& folder : folders) {
        StringList found;
        files->ListFiles(kind, folder, found);
        items.insert(items.end(), found.begin(), found.end());
    }
}

// Three choices in rising order of weight: everything, the class's remembered category, and the
// chosen item's own tags. With "Trees" remembered, an item tagged "Shrubs" and "Annuals" opens on
// "Shrubs"; with "Annuals" remembered, that stays. The kAll default also gives way to the item's
// first tag, so that the grid opens on a category holding the chosen item.
void ArtBrowser::ChooseInitialCategory(const std::string& chosen)
{
    category = kAll;
    const std::string remembered = RememberedCategory(classId);
    if (!remembered.empty())
        category = remembered;
    if (chosen.empty())
        return;
    const ResourceItem* record = FindRecord(chosen);
    if (!record || record->tags.empty())
        return;
    const bool listed = std::any_of(record->tags.begin(), record->tags.end(),
                                    [this](const std::string& tag) { return EqualsNoCase(tag, category); });
    if (!listed)
        category = record->tags.front();
}

std::string ArtBrowser::RememberedCategory(int32_t forClass)
{
    for (const auto& [id, name] : Run().lastCategoryByClass)
        if (id == forClass)
            return name;
    return std::string();
}

// Forgets every remembered category and sets the info pane back to its greatest height.
void ArtBrowser::ResetRunState()
{
    Run() = RunState();
}

int ArtBrowser::GetInfoPaneHeight()
{
    return Run().infoPaneHeight;
}

// Builds a folder's table by title on first use and keeps it, so that filtering many items does
// not search the record list for each one. A folder without records is kept as an empty table and
// not looked up again. The tables hold pointers into the resource information, whose lists must
// therefore stay in place while the chooser uses them.
const std::unordered_map<std::string, const ResourceItem*>& ArtBrowser::RecordsOf(const std::string& folderKey) const
{
    auto found = records.find(folderKey);
    if (found != records.end())
        return found->second;
    std::unordered_map<std::string, const ResourceItem*>& byTitle = records[folderKey];
    const ResourceInfo* resourceInfo = App::Get().GetResourceInfo();
    const ResourceItemList* list = resourceInfo ? resourceInfo->FindCategory(folderKey, kind) : nullptr;
    if (list) {
        // The first record of a title answers, as the database's own search does.
        for (const ResourceItem& item : *list)
            byTitle.emplace(Key(item.name), &item);
    }
    return byTitle;
}

const ResourceItem* ArtBrowser::FindRecord(const std::string& path) const
{
    if (path.empty())
        return nullptr;
    // Both the folder and the title go through Key, as the stored titles did, so letter case and
    // the kind of separator make no difference.
    const auto& byTitle = RecordsOf(Key(ResolveDataFolder(path)));
    const auto found = byTitle.find(Key(FileTitle(path)));
    return found == byTitle.end() ? nullptr : found->second;
}

// An empty path clears the selection. The three widgets are tested because a selection may be set
// before they exist.
void ArtBrowser::SelectItem(const std::string& path)
{
    currentItem = path.empty() ? std::string() : ResolveDataPath(path);
    if (info)
        info->ShowItem(path);
    if (pathText)
        pathText->setText(path.empty() ? QString() : QString::fromStdString(MakeAbsolutePath(path)));
    if (okButton)
        okButton->setEnabled(!currentItem.empty());
}

void ArtBrowser::SetCategory(const std::string& name)
{
    // Choosing the current category again changes nothing, except for the search: its name stays
    // the same while its criteria may have changed, so the grid must be filtered again.
    if (EqualsNoCase(name, category) && !EqualsNoCase(category, kSearch))
        return;
    // MatchesFilter reads this member, so it must be set before the grid is refreshed.
    category = name;
    if (thumbnails)
        thumbnails->Refresh();
    auto& remembered = Run().lastCategoryByClass;
    auto entry = std::find_if(remembered.begin(), remembered.end(),
                              [this](const std::pair<int32_t, std::string>& pair) { return pair.first == classId; });
    if (entry == remembered.end())
        remembered.emplace_back(classId, name);
    else
        entry->second = name;
}

void ArtBrowser::GetFilteredItems(std::vector<std::string>& out) const
{
    out.clear();
    for (const std::string& item : items)
        if (MatchesFilter(item))
            out.push_back(item);
}

bool ArtBrowser::MatchesFilter(const std::string& path) const
{
    if (EqualsNoCase(category, kAll))
        return true;
    // Declared outside the branch below because record may point to it until the function returns.
    ResourceItem imported;
    const ResourceItem* record = FindRecord(path);
    if (!record) {
        // An item no resource information describes counts as imported, and has no further fields.
        imported.name = FileTitle(path);
        imported.tags.push_back(kImported);
        record = &imported;
    }
    // Outside plant mode the search name is compared with the tags like any other category.
    if (plantMode && EqualsNoCase(category, kSearch)) {
        const Settings* settings = Settings::Get();
        return PlantSearchMatches(*record, settings ? settings->GetPlantSearch() : PlantSearch());
    }
    return std::any_of(record->tags.begin(), record->tags.end(),
                       [this](const std::string& tag) { return EqualsNoCase(tag, category); });
}

// All the criteria in use must hold: name, botanical name, zones and plant type. An empty text or
// a set "all" flag leaves its criterion out, but a record lacking a field that is asked for fails.
bool ArtBrowser::PlantSearchMatches(const ResourceItem& record, const PlantSearch& search)
{
    if (!search.nameText.empty() && FindNoCase(record.name, search.nameText) == std::string::npos)
        return false;
    if (!search.botanicalText.empty()) {
        const std::string& botanical = record.BotanicalName();
        if (botanical.empty() || FindNoCase(botanical, search.botanicalText) == std::string::npos)
            return false;
    }
    if (!search.allZones) {
        const std::string& zones = record.PlantingZones();
        if (zones.empty())
            return false;
        std::vector<std::string> pieces;
        SplitString(zones, pieces, ',');
        // One selected zone is enough. For "3, 4,5" with only zone 4 selected, the second piece
        // reads as 4 and zones[3] is set, so the record passes. The range test must come before
        // the index, since an unreadable piece gives 0 and would index below the array.
        const bool passes = std::any_of(pieces.begin(), pieces.end(), [&search](const std::string& piece) {
            const long long zone = ZoneNumber(piece);
            return zone >= 1 && zone <= PlantSearch::kZoneCount && search.zones[static_cast<size_t>(zone - 1)];
        });
        if (!passes)
            return false;
    }
    if (search.allCategories)
        return true;
    // One tag naming a selected type is enough: "Trees" is looked up as categories[3]. Tags
    // outside the five types are ignored.
    for (const std::string& tag : record.tags)
        for (int type = 0; type < PlantSearch::kCategoryCount; ++type)
            if (EqualsNoCase(tag, kPlantTypes[type]) && search.categories[static_cast<size_t>(type)])
                return true;
    return false;
}

void ArtBrowser::OnOK()
{
    // The Enter key comes here without going through the button, so the disabled OK button alone
    // would not stop an empty choice.
    if (!currentItem.empty())
        accept();
}

QWidget* ArtBrowser::GetOkButton() const
{
    return okButton;
}

// Works from the bottom edge upwards: the button row, then the info pane, the splitter and the
// grid in what is left. With bottom at 508 and an info height of 150, bottom2 is 476, the info
// pane starts at 326 and is 145 high, the splitter takes 323 to 325 and the grid the 323 pixels
// above it. A client area below the minimum is laid out as if it had the minimum size.
ArtBrowser::Layout ArtBrowser::LayoutFor(QSize client, int infoHeight)
{
    const int left = 0;
    const int top = 0;
    const int right = std::max(client.width(), kMinClientWidth);
    const int bottom = std::max(client.height(), kMinClientHeight);
    Layout layout;
    layout.ok = QRect(right - H(110), bottom - V(17), H(50), V(15));
    layout.cancel = QRect(right - H(57), bottom - V(17), H(50), V(15));
    layout.path = QRect(left + H(4), bottom - V(16), right - H(118), V(12));
    const int bottom2 = std::max(bottom - V(20), top);
    layout.categories = QRect(left, top, H(130), bottom2 - top);
    const int left2 = std::min(H(130), right);
    layout.info = QRect(left2, bottom2 - infoHeight, right - left2, infoHeight - 5);
    const int bottom3 = std::max(bottom2 - infoHeight, top);
    layout.splitter = QRect(left2 + 1, bottom3 - 3, right - left2, 3);
    // Lower and upper refer to the coordinate, not to the place on the screen: the smallest y
    // belongs to the tallest info pane.
    layout.splitterLower = QPoint(left2, bottom2 - kMaxInfoHeight);
    layout.splitterUpper = QPoint(right, bottom2 - kMinInfoHeight);
    layout.grid = QRect(left2, top, right - left2, (bottom3 - 3) - top);
    return layout;
}

void ArtBrowser::DoLayout()
{
    const Layout layout = LayoutFor(size(), Run().infoPaneHeight);
    const auto place = [](QWidget* child, const QRect& rect) {
        // A child not yet made is passed over, and one already in place is not repainted.
        if (!child || child->geometry() == rect)
            return;
        child->setGeometry(rect);
        child->update();
    };
    place(okButton, layout.ok);
    place(cancelButton, layout.cancel);
    place(pathText, layout.path);
    place(categories, layout.categories);
    place(info, layout.info);
    place(splitter, layout.splitter);
    // The limits are measured from the bottom edge, so they are renewed with each layout.
    if (splitter)
        splitter->SetLimits(layout.splitterLower, layout.splitterUpper);
    place(thumbnails, layout.grid);
}

void ArtBrowser::OnSplitterMoved(int top)
{
    const QRect pane = info ? info->geometry() : QRect();
    // The pane's bottom edge stays where it is, so the new height is the distance from the
    // splitter's top to it: an edge at 471 and a top of 271 give 200, which is then held between
    // the two limits.
    const int height = std::clamp(pane.top() + pane.height() - top, kMinInfoHeight, kMaxInfoHeight);
    if (height == Run().infoPaneHeight)
        return;
    Run().infoPaneHeight = height;
    DoLayout();
}

void ArtBrowser::resizeEvent(QResizeEvent* event)
{
    SkinDialog::resizeEvent(event);
    DoLayout();
}

bool ArtBrowser::OnControlEvent(const ControlEvent& event)
{
    if (event.Message() != ControlEvent::kCommand)
        return false;
    switch (event.Id()) {
    case 1:
        OnOK();
        return true;
    case 2:
        reject();
        return true;
    case kSplitterId:
        OnSplitterMoved(static_cast<int>(event.Value()));
        return true;
    default:
        return false;
    }
}

void ArtBrowser::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_F1) {
        if (Scene* scene = Scene::Get())
            scene->ShowContextHelp();
        event->accept();
        return;
    }
    // Enter confirms from here instead of reaching the base class, while other keys such as Escape
    // are left to it.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        OnOK();
        event->accept();
        return;
    }
    SkinDialog::keyPressEvent(event);
}

void ArtBrowser::RestorePlacement()
{
    std::vector<uint8_t> bytes;
    WindowPlacement placement;
    // The length is checked before the bytes are decoded. Missing or unusable data leaves the
    // first size set by the constructor.
    if (!SettingsStore::Get().GetBinary(Settings::kSection, kPlacementKey, bytes) ||
        bytes.size() != WindowPlacement::kSize || !WindowPlacement::Decode(bytes, placement) ||
        !placement.HasUsableRect())
        return;
    const QRect normal(placement.left, placement.top, placement.right - placement.left,
                       placement.bottom - placement.top);
    // A place off every screen (a screen that has gone) is no place to open: the chooser centres on its parent.
    const QList<QScreen*> screens = QGuiApplication::screens();
    const bool seen = std::any_of(screens.begin(), screens.end(), [&normal](const QScreen* screen) {
        // Any overlap with a screen's available area is enough; the window need not lie wholly on
        // it.
        return screen->availableGeometry().intersects(normal);
    });
    if (!seen)
        return;
    // The normal rectangle is set before the maximized state, so that the window has a size to
    // return to when it is restored.
    setGeometry(normal);
    if (placement.showCmd == WindowPlacement::kShowMaximized)
        setWindowState(windowState() | Qt::WindowMaximized);
}

void ArtBrowser::SavePlacement()
{
    if (placementSaved)
        return;
    placementSaved = true;
    // A maximized window's own geometry fills the screen, so its normal rectangle is stored
    // instead and the state is kept apart in showCmd.
    const QRect normal = isMaximized() ? normalGeometry() : geometry();
    WindowPlacement placement;
    placement.showCmd = isMaximized() ? WindowPlacement::kShowMaximized : WindowPlacement::kShowNormal;
    placement.left = normal.x();
    placement.top = normal.y();
    // Right and bottom are one past the last pixel, as RestorePlacement expects when it subtracts.
    // QRect::right() would be one less: x 100 and width 690 are stored as 790, not 789, and the
    // window would shrink by a pixel at each opening.
    placement.right = normal.x() + normal.width();
    placement.bottom = normal.y() + normal.height();
    SettingsStore::Get().SetBinary(Settings::kSection, kPlacementKey, placement.Encode());
}

void ArtBrowser::done(int result)
{
    // Both accept and reject end in done, so either way of closing stores the place, and it is
    // read before the base class closes the window.
    SavePlacement();
    SkinDialog::done(result);
}
