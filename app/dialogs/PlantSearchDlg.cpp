/*
 * Lets the user edit a private copy of a plant search through a fixed layout of text fields and
 * check boxes. The constructor builds the controls and then fills them from the copy; accept()
 * runs the same exchange the other way and trims the two texts. Controls are not kept in members
 * but found again by their numeric id, so the constructor, the exchange and the event handler
 * share only those ids and the record. Until accept() runs, the record still holds the values
 * passed in.
 */
#include "app/dialogs/PlantSearchDlg.h"

#include <QApplication>
#include <QKeyEvent>

#include "app/controls/Button.h"
#include "app/controls/Checkbox.h"
#include "app/controls/ControlEvent.h"
#include "app/controls/Edit.h"
#include "app/controls/Groupbox.h"
#include "app/controls/StaticText.h"
#include "app/dialogs/DialogButtons.h"
#include "app/dialogs/DialogUnits.h"
#include "app/dialogs/PlantZoneDlg.h"
#include "app/document/SceneShell.h"

namespace {

// White space at both ends of a text removed (blanks, tabs, line ends).
std::string Trimmed(const std::string& text)
{
    const char* blanks = " \t\r\n\v\f";
    const size_t first = text.find_first_not_of(blanks);
    // A text of nothing but white space becomes empty, just like an untouched field.
    if (first == std::string::npos)
        return std::string();
    // Both positions are inclusive, hence the + 1: in "  rose " the first is 2 and the last 5,
    // which gives length 4 and "rose".
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

// Position and width of a type box in dialog units; the height is the same 10 for each box and is
// given where the boxes are made.
struct Place
{
    int x;
    int y;
    int w;
};

// Names, places and kCategoryIds are parallel tables indexed like the record's categories.
// Reordering one of them alone would put a label on another category's flag.
constexpr const char* kCategoryNames[PlantSearch::kCategoryCount] = {"Annuals", "Perennials", "Water Garden", "Trees",
                                                                     "Shrubs"};
constexpr Place kCategoryPlaces[PlantSearch::kCategoryCount] = {
    {84, 81, 48}, {134, 81, 58}, {194, 81, 78}, {84, 93, 48}, {134, 93, 58}};

} // namespace

PlantSearchDlg::PlantSearchDlg(const PlantSearch& record, QWidget* parent) : SkinDialog(parent), search(record)
{
    setWindowTitle(QStringLiteral("Search for Plants"));
    setWindowIcon(QApplication::windowIcon());
    setModal(true);
    setFixedSize(DialogX(286), DialogY(182));

    (new Groupbox(false, this))->Create(this, DialogRect(7, 5, 272, 150), kGroupId, QStringLiteral("Search options"));
    auto* text = new StaticText(true, this);
    text->Create(this, DialogRect(15, 16, 256, 28), 0,
                 QStringLiteral("Use the following options to specify which plants you want to choose from. You can "
                                "enter just part of the name, or leave the name fields blank for \"All\"."));
    text->setWordWrap(true);
    (new StaticText(true, this))->Create(this, DialogRect(15, 49, 67, 10), 0, QStringLiteral("Common name:"));
    (new Edit(this))->Create(this, DialogRect(84, 47, 186, 13), kNameId, QString());
    (new StaticText(true, this))->Create(this, DialogRect(15, 65, 67, 10), 0, QStringLiteral("Botanical name:"));
    (new Edit(this))->Create(this, DialogRect(84, 63, 186, 13), kBotanicalId, QString());
    (new StaticText(true, this))->Create(this, DialogRect(15, 82, 67, 10), 0, QStringLiteral("Types:"));
    // Both loops below take the index of the record's flag as the index of the control id, which
    // is what lets Exchange pair them up again.
    for (int i = 0; i < PlantSearch::kCategoryCount; ++i) {
        const Place& place = kCategoryPlaces[i];
        (new Checkbox(this))
            ->Create(this, DialogRect(place.x, place.y, place.w, 10), kCategoryIds[i],
                     QString::fromLatin1(kCategoryNames[i]));
    }
    (new StaticText(true, this))->Create(this, DialogRect(15, 110, 67, 10), 0, QStringLiteral("Planting zones:"));
    for (int zone = 0; zone < PlantSearch::kZoneCount; ++zone) {
        // Six zones go in the first row and five in the second. Index 7 gives row 1 and column 1,
        // so its box lies at x = 84 + 31 = 115 and y = 109 + 12 = 121 and is labelled 8.
        const int row = zone < 6 ? 0 : 1;
        const int column = zone < 6 ? zone : zone - 6;
        (new Checkbox(this))
            ->Create(this, DialogRect(84 + 31 * column, 109 + 12 * row, 29, 10), kZoneIds[zone],
                     QString::number(zone + 1));
    }
    (new ::Button(false, this))
        ->Create(this, DialogRect(84, 136, 112, 14), kZonesButtonId, QStringLiteral("USDA Hardiness Zones..."));

    auto* ok = new ::Button(false, this);
    ok->Create(this, DialogRect(118, 162, 50, 14), 1, QStringLiteral("Search"));
    ok->setDefault(true);
    (new ::Button(false, this))->Create(this, DialogRect(172, 162, 50, 14), 2, QStringLiteral("Cancel"));
    (new ::Button(false, this))->Create(this, DialogRect(226, 162, 50, 14), kHelpId, QStringLiteral("Help"));

    // Has to follow the creation of the controls: Exchange skips a control it cannot find, so an
    // earlier call would leave the fields blank without any error.
    Exchange(false);
    if (QWidget* name = Control(kNameId))
        name->setFocus();
}

// Finds a control by its object name, the id written as a decimal number. Gives null for an
// unknown id, so callers test the result.
QWidget* PlantSearchDlg::Control(int id) const
{
    return findChild<QWidget*>(QString::number(id), Qt::FindDirectChildrenOnly);
}

// Moves the whole record in one direction: into it when save is true, out to the controls when it
// is false. One routine for both ways keeps the two lists of fields from drifting apart; a new
// field needs its line here only once.
void PlantSearchDlg::Exchange(bool save)
{
    const DataExchange exchange{save};
    if (auto* name = dynamic_cast<Edit*>(Control(kNameId))) {
        if (save)
            search.nameText = name->text().toStdString();
        else
            name->setText(QString::fromStdString(search.nameText));
    }
    if (auto* botanical = dynamic_cast<Edit*>(Control(kBotanicalId))) {
        if (save)
            search.botanicalText = botanical->text().toStdString();
        else
            botanical->setText(QString::fromStdString(search.botanicalText));
    }
    // The direction is carried by the exchange object, so these loops need no branch of their own
    // as the texts above do.
    for (int i = 0; i < PlantSearch::kCategoryCount; ++i)
        if (auto* box = dynamic_cast<Checkbox*>(Control(kCategoryIds[i])))
            DDX_Checkbox(exchange, *box, search.categories[static_cast<size_t>(i)]);
    for (int zone = 0; zone < PlantSearch::kZoneCount; ++zone)
        if (auto* box = dynamic_cast<Checkbox*>(Control(kZoneIds[zone])))
            DDX_Checkbox(exchange, *box, search.zones[static_cast<size_t>(zone)]);
}

void PlantSearchDlg::accept()
{
    // The texts are trimmed after this read, because it overwrites both of them with what the
    // fields hold. The fields themselves keep their blanks.
    Exchange(true);
    search.nameText = Trimmed(search.nameText);
    search.botanicalText = Trimmed(search.botanicalText);
    SkinDialog::accept();
}

bool PlantSearchDlg::OnControlEvent(const ControlEvent& event)
{
    if (event.Message() != ControlEvent::kCommand)
        return false;
    // Tested before the shared button handling, as this id belongs to this dialog alone. The zone
    // dialog runs modally on top and its result is ignored.
    if (event.Id() == kZonesButtonId) {
        // The maps only: the record is not touched.
        PlantZoneDlg zones(this);
        zones.exec();
        return true;
    }
    return HandleDialogButton(*this, event.Id(), kHelpTopic);
}

// Takes F1 for the help topic and accepts the event so that it goes no further; other keys keep
// the base dialog's behaviour.
void PlantSearchDlg::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_F1) {
        SceneShell::Get().ShowHelp(kHelpTopic);
        event->accept();
        return;
    }
    SkinDialog::keyPressEvent(event);
}
