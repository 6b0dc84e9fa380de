/*
 * Fills and runs the chooser's category column. The constructor reads the folders, kind and plant
 * mode from the owning ArtBrowser, so those must be set before it runs, and it builds names and
 * toggles in step: one index serves both, and a toggle's control id is that index plus 1. A click
 * comes back as a ControlEvent through event() to OnToggle, which first asks for a plant search
 * when "Search" is clicked. SelectCategory then passes the name to the browser's SetCategory and
 * sets which toggle is down. PlaceToggles gives the toggles their places on a resize.
 */
#include "catalog/chooser/ArtCategories.h"

#include <algorithm>

#include <QPainter>

#include "app/base/App.h"
#include "app/controls/Bitmap.h"
#include "app/controls/ControlEvent.h"
#include "app/controls/SkinControl.h"
#include "app/controls/Toggle.h"
#include "app/controls/UISkin.h"
#include "app/dialogs/PlantSearchDlg.h"
#include "app/document/Settings.h"
#include "catalog/chooser/ArtBrowser.h"
#include "core/io/ResourceInfo.h"
#include "core/text/PathUtils.h"
#include "core/text/StringList.h"
#include "core/text/StringResource.h"
#include "core/text/TextUtils.h"
#include "ui/panels/PanelGroups.h"

namespace {

constexpr int kSearchStringId = 1526;
constexpr int kAllStringId = 1527;
constexpr int kMargin = 8;
constexpr int kToggleIndent = 18;

} // namespace

ArtCategories::ArtCategories(ArtBrowser* browser, const std::string& heading, const std::string& initialCategory)
    : QWidget(browser), UIElement(0, nullptr), owner(browser), title(heading)
{
    hide();
    StringList found;
    if (const ResourceInfo* info = App::Get().GetResourceInfo())
        for (const std::string& folder : owner->GetFolders())
            info->GetCategories(folder, owner->GetKind(), found);
    names.assign(found.begin(), found.end());
    std::stable_sort(names.begin(), names.end(),
                     [](const std::string& a, const std::string& b) { return CompareNoCase(a, b) < 0; });
    const auto other =
        std::find_if(names.begin(), names.end(), [](const std::string& name) { return EqualsNoCase(name, "Other"); });
    // Moves "Other" behind the rest without disturbing their order: "Ferns", "Other", "Trees"
    // becomes "Ferns", "Trees", "Other". The names added below still come after it.
    if (other != names.end())
        std::rotate(other, other + 1, names.end());
    const bool reachesImported =
        std::any_of(owner->GetFolders().begin(), owner->GetFolders().end(),
                    [](const std::string& folder) { return PathHoldsFolder(folder, "\\imported\\"); });
    if (owner->GetKind() != FileKindStyle && reachesImported)
        names.push_back(ArtBrowser::kImported);

    std::vector<QString> captions;
    for (const std::string& name : names)
        captions.push_back(QString::fromStdString(name));
    // The caption is text from the string resources, while the name stays the fixed constant the
    // code compares with. Both lists must grow together, as captions[i] belongs to names[i].
    captions.push_back(QString::fromStdString(StringResourceFirstLine(kAllStringId)));
    names.push_back(ArtBrowser::kAll);
    if (owner->IsPlantMode()) {
        captions.push_back(QString::fromStdString(StringResourceFirstLine(kSearchStringId)));
        names.push_back(ArtBrowser::kSearch);
    }
    for (size_t i = 0; i < names.size(); ++i) {
        auto* toggle = new Toggle(this);
        toggle->Create(this, QRect(0, 0, 1, 1), static_cast<int>(i) + 1, captions[i]);
        toggles.push_back(toggle);
    }
    // "All" alone says nothing: every item is shown.
    if (names.size() == 1)
        toggles.front()->hide();

    int index = -1;
    int all = -1;
    for (size_t i = 0; i < names.size(); ++i) {
        if (index < 0 && EqualsNoCase(names[i], initialCategory))
            index = static_cast<int>(i);
        if (all < 0 && names[i] == ArtBrowser::kAll)
            all = static_cast<int>(i);
    }
    // "All" was added above in every case, so an initial category that is not offered falls back
    // to it.
    SelectCategory(index >= 0 ? index : all);
    show();
}

// Defined here because the header only declares UITitleGroup, and the unique_ptr needs the full
// type to delete it.
ArtCategories::~ArtCategories() = default;

Toggle* ArtCategories::GetToggle(int index) const
{
    return index >= 0 && static_cast<size_t>(index) < toggles.size() ? toggles[static_cast<size_t>(index)] : nullptr;
}

void ArtCategories::SelectCategory(int index)
{
    // An index outside the list changes nothing. A cancelled search relies on this when nothing
    // was selected before and previous is -1.
    if (index < 0 || static_cast<size_t>(index) >= names.size())
        return;
    selected = index;
    owner->SetCategory(names[static_cast<size_t>(index)]);
    for (size_t i = 0; i < toggles.size(); ++i)
        toggles[i]->SetChecked(static_cast<int>(i) == index);
}

void ArtCategories::OnToggle(int id)
{
    if (id <= 0 || static_cast<size_t>(id) > toggles.size())
        return;
    const int index = id - 1;
    if (names[static_cast<size_t>(index)] != ArtBrowser::kSearch) {
        SelectCategory(index);
        return;
    }
    // Only the toggles change while the dialog is open; selected keeps the old index, so Cancel
    // can go back to it.
    const int previous = selected;
    if (Toggle* before = GetToggle(previous))
        before->SetChecked(false);
    toggles[static_cast<size_t>(index)]->SetChecked(true);
    Settings* settings = Settings::Get();
    PlantSearchDlg dialog(settings ? settings->GetPlantSearch() : PlantSearch(), this);
    if (dialog.exec() == QDialog::Accepted) {
        // The search is stored before the category is chosen, because choosing "Search" makes the
        // chooser search again.
        if (settings)
            settings->SetPlantSearch(dialog.GetSearch());
        SelectCategory(index);
    } else {
        SelectCategory(previous);
    }
}

bool ArtCategories::event(QEvent* e)
{
    if (e->type() == ControlEvent::EventType()) {
        const auto* notification = static_cast<ControlEvent*>(e);
        if (notification->Message() == ControlEvent::kCommand)
            OnToggle(notification->Id());
        return true;
    }
    return QWidget::event(e);
}

void ArtCategories::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    PlaceToggles();
}

void ArtCategories::PlaceToggles()
{
    const QRect shrunk = rect().adjusted(kMargin, kMargin, -kMargin, -kMargin);
    const int shrunkBottom = shrunk.top() + shrunk.height();
    // The old group is destroyed first; assigning over it would build the new one while the old
    // one still existed.
    titleGroup.reset();
    titleGroup = std::make_unique<UITitleGroup>(this, 0, shrunk, title, owner->GetClassId());
    int y = shrunk.top() + std::min(titleGroup->height(), shrunkBottom) + kTitleGap;
    const int x = shrunk.left() + kToggleIndent;
    // The indent counts on both sides: in a pane 200 wide, shrunk runs from 8 for 184 pixels, x is
    // 26 and the width is 148.
    const int width = (shrunk.left() + shrunk.width() - x) - kToggleIndent;
    for (size_t i = 0; i < toggles.size(); ++i) {
        // In plant mode the last toggle is "Search", which gets the extra gap that sets it apart.
        if (owner->IsPlantMode() && i + 1 == toggles.size() && i > 0)
            y += kTitleGap;
        toggles[i]->setGeometry(x, y, std::max(width, 1), kToggleHeight);
        y += kToggleHeight + kToggleGap;
    }
    update();
}

void ArtCategories::paintEvent(QPaintEvent*)
{
    const UISkin& skin = UISkin::Current();
    const QPoint origin = UISkin::ScreenOrigin(this);
    SkinControl::PaintOffscreen(this, [&](QPainter& painter, QImage&) {
        skin.FillBackground(painter, rect(), origin);
        skin.DrawFrame(painter, rect(), origin, UISkin::kWholeFrame);
    });
}
