/*
 * Runs a modal dialog around an editable material list and moves prices between that list, the
 * scene and files. The scene builds materialList, the list window shows and edits that same object
 * in place, and OK or a save merges it into a copy of the scene's price list. Loading replaces the
 * scene's price list at once, which is why the list copied at construction is kept for Cancel.
 * Button events arrive in OnControlEvent, and closing passes through done, where the window's
 * placement is stored.
 */
#include "catalog/MatListDlg.h"

#include <sys/wait.h>

#include <algorithm>
#include <cerrno>

#include <QApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QPrintDialog>
#include <QPrinter>
#include <QTimer>

#include "app/base/App.h"
#include "app/controls/Button.h"
#include "app/controls/ControlEvent.h"
#include "app/controls/UIValues.h"
#include "app/dialogs/FileDialogs.h"
#include "app/dialogs/PageSetup.h"
#include "app/document/Scene.h"
#include "app/document/SceneShell.h"
#include "app/document/Settings.h"
#include "app/shell/WindowPlacement.h"
#include "catalog/MatListWin.h"
#include "catalog/SpreadsheetProgram.h"
#include "core/text/PathUtils.h"
#include "platform/process/Spawn.h"
#include "platform/settings/SettingsStore.h"

namespace {

constexpr int kErrorOpeningId = 1100;
constexpr int kOpenInSpreadsheetId = 3524;
constexpr int kPageNotPrintedId = 6502;
// The layout's smallest client size, in dialog units.
constexpr int kMinUnits = 170;

// Dialog units to pixels (the interface font's base units).
int X(int units)
{
    // Whole-number division drops the fraction: X(67) is 402 / 4 = 100, and Y(15), the buttons'
    // height, is 195 / 8 = 24.
    return units * 6 / 4;
}
int Y(int units)
{
    return units * 13 / 8;
}

// The order of the entries matters twice: LayoutFor stacks the buttons in it, and Layout pairs
// entry i with rectangle i. A button added among the first three also moves the wider gap that
// kFirstGroup places.
struct ButtonSpec
{
    int id;
    const char* label;
};
// Top to bottom.
constexpr ButtonSpec kButtons[] = {
    {MatListDlg::kOkId, "OK"},
    {MatListDlg::kCancelId, "Cancel"},
    {MatListDlg::kHelpId, "Help"},
    {MatListDlg::kExportId, "Export..."},
    {MatListDlg::kPrintId, "Print..."},
    {MatListDlg::kSavePriceListId, "Save Price List..."},
    {MatListDlg::kLoadPriceListId, "Load Price List..."},
};
// The buttons before the wider gap.
constexpr int kFirstGroup = 3;

// The buttons' width: 60 units, or as wide as the interface font's widest label needs, so that no label is cut.
int ButtonWidth()
{
    const QFontMetrics metrics(UIValues::Font());
    int widest = 0;
    for (const ButtonSpec& spec : kButtons)
        widest = std::max(widest, metrics.horizontalAdvance(QString::fromLatin1(spec.label)));
    return std::max(X(60), widest + 2 * ::Button::kCapRoom);
}

// How often a started spreadsheet program is looked at until it ends.
constexpr int kReapIntervalMs = 500;

// The spreadsheet program runs on its own, past the dialog; its end is collected when it comes.
void CollectWhenEnded(pid_t child)
{
    // Owned by the application object and not by the dialog, so the watch goes on after the dialog
    // is gone.
    auto* timer = new QTimer(QCoreApplication::instance());
    timer->setInterval(kReapIntervalMs);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, child] {
        int status = 0;
        const pid_t ended = ::waitpid(child, &status, WNOHANG);
        // WNOHANG makes waitpid return 0 while the child still runs, and an interrupted call is
        // tried again at the next tick. The child's own id, or another error such as having no
        // such child, ends the watch.
        if (ended == 0 || (ended < 0 && errno == EINTR))
            return;
        timer->stop();
        timer->deleteLater();
    });
    timer->start();
}

} // namespace

MatListDlg::MatListDlg(QWidget* parent, Scene& document)
    : SkinDialog(parent), scene(document), savedPriceList(document.GetPriceList())
{
    scene.BuildMaterialList(materialList);
    setWindowTitle(QStringLiteral("Project Material List"));
    setWindowIcon(QApplication::windowIcon());
    setModal(true);
    setSizeGripEnabled(true);
    setMinimumSize(kMinTrackWidth, kMinTrackHeight);
    // The window works on materialList itself, so a later rebuild must refill this object and then
    // tell the window through ListChanged.
    listWindow = new MatListWin(this, materialList);
    for (const ButtonSpec& spec : kButtons) {
        auto* button = new ::Button(false, this);
        button->Create(this, QRect(0, 0, ButtonWidth(), Y(15)), spec.id, QString::fromLatin1(spec.label));
        // An auto-default button in a dialog can be pressed by Enter, which is also a key typed
        // while a cell is edited.
        button->setAutoDefault(false);
    }
    resize(kMinTrackWidth, kMinTrackHeight);
    RestorePlacement();
    // Called directly because Qt holds back the resize event of a hidden widget until it is shown.
    Layout();
}

MatListDlg::~MatListDlg() = default;

MatListDlg::Placement MatListDlg::LayoutFor(const QSize& client)
{
    // Below X(170) = 255 by Y(170) = 276 pixels the rectangles stop shrinking and reach past the
    // client area.
    const int width = std::max(client.width(), X(kMinUnits));
    const int height = std::max(client.height(), Y(kMinUnits));
    // A column widened for its labels takes its room from the list.
    const int buttonWidth = ButtonWidth();
    // At width 600 a 90 pixel column starts at 500 and the list is 486 wide. Labels needing 110
    // give wider = 20: the column starts at 480, still ends at 590, and the list shrinks to 466.
    const int wider = buttonWidth - X(60);
    Placement placement;
    int top = 6;
    for (int i = 0; i < static_cast<int>(std::size(kButtons)); ++i) {
        placement.buttons.emplace_back(width - X(67) - wider, Y(top), buttonWidth, Y(15));
        // The tops come out at 6, 27, 48, then 81, 102, 123 and 144 units, the step after the
        // third button being 33 instead of 21.
        top += 15 + (i + 1 == kFirstGroup ? 3 * 6 : 6);
    }
    placement.list = QRect(0, 0, width - X(76) - wider, height);
    return placement;
}

void MatListDlg::Layout()
{
    const Placement placement = LayoutFor(size());
    for (size_t i = 0; i < std::size(kButtons); ++i) {
        // The buttons are found by object name, the id in decimal such as "7" for Print..., and
        // among direct children only, so nothing inside the list window can match.
        if (QWidget* button = findChild<QWidget*>(QString::number(kButtons[i].id), Qt::FindDirectChildrenOnly))
            button->setGeometry(placement.buttons[i]);
    }
    listWindow->setGeometry(placement.list);
}

void MatListDlg::resizeEvent(QResizeEvent* event)
{
    SkinDialog::resizeEvent(event);
    Layout();
}

void MatListDlg::RestorePlacement()
{
    std::vector<uint8_t> bytes;
    WindowPlacement placement;
    // The stored bytes count only if present, of the exact size, decodable and holding a usable
    // rectangle; otherwise the default size set by the constructor stays.
    if (SettingsStore::Get().GetBinary(Settings::kSection, kPlacementKey, bytes) &&
        bytes.size() == WindowPlacement::kSize && WindowPlacement::Decode(bytes, placement) &&
        placement.HasUsableRect()) {
        setGeometry(
            QRect(placement.left, placement.top, placement.right - placement.left, placement.bottom - placement.top));
    }
}

void MatListDlg::SavePlacement()
{
    if (placementSaved)
        return;
    placementSaved = true;
    // Right and bottom are stored as position plus size: x 100 and width 600 give 700, and
    // RestorePlacement gets 600 back. QRect::right() would give 699 and lose a pixel at each
    // opening.
    const QRect normal = geometry();
    WindowPlacement placement;
    placement.showCmd = isMaximized() ? WindowPlacement::kShowMaximized : WindowPlacement::kShowNormal;
    placement.left = normal.x();
    placement.top = normal.y();
    placement.right = normal.x() + normal.width();
    placement.bottom = normal.y() + normal.height();
    SettingsStore::Get().SetBinary(Settings::kSection, kPlacementKey, placement.Encode());
}

void MatListDlg::done(int result)
{
    // Accepting and rejecting a QDialog both end here, so one call covers each way out;
    // placementSaved keeps a repeated call from writing again.
    SavePlacement();
    SkinDialog::done(result);
}

bool MatListDlg::OnControlEvent(const ControlEvent& event)
{
    if (event.Message() != ControlEvent::kCommand)
        return false;
    switch (event.Id()) {
    case kOkId:
        OnOK();
        return true;
    case kCancelId:
        OnCancel();
        return true;
    case kHelpId:
        OnHelp();
        return true;
    case kLoadPriceListId:
        OnLoadPriceList();
        return true;
    case kSavePriceListId:
        OnSavePriceList();
        return true;
    case kPrintId:
        OnPrint();
        return true;
    case kExportId:
        OnExport();
        return true;
    default:
        return false;
    }
}

void MatListDlg::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_F1) {
        OnHelp();
        event->accept();
        return;
    }
    SkinDialog::keyPressEvent(event);
}

void MatListDlg::OnOK()
{
    accept();
    // Every item shown carries its description and price into the landscape's list, new items too.
    PriceList prices(scene.GetPriceList());
    // The merge starts from the scene's current list and not from savedPriceList, so a price list
    // loaded while the dialog was open is kept.
    prices.MergePrices(materialList);
    scene.SetPriceList(prices);
    scene.SetModified(true);
}

void MatListDlg::OnCancel()
{
    scene.SetPriceList(savedPriceList);
    // The base class's reject is named on purpose: the override below calls OnCancel, and a plain
    // reject() here would recurse without end.
    SkinDialog::reject();
}

void MatListDlg::reject()
{
    // Closing without the Cancel button, as by Escape, comes here and must restore the price list
    // too.
    OnCancel();
}

void MatListDlg::OnHelp()
{
    SceneShell::Get().ShowHelp(kHelpTopic);
}

void MatListDlg::OnLoadPriceList()
{
    std::string path;
    if (!PromptOpenPriceList(path, this))
        return;
    PriceList loaded;
    // The file is read into a local list first, so a failed load leaves the scene's prices as they
    // were.
    if (!loaded.LoadFile(path))
        return;
    scene.SetPriceList(loaded);
    // Edits made in the list so far give way to the loaded prices.
    listWindow->ListChanged();
    // The rebuild may replace the items that an open edit points to, so ListChanged has to run
    // before it. The second call then fits the scroll range to the new rows.
    scene.BuildMaterialList(materialList);
    listWindow->ListChanged();
}

void MatListDlg::OnSavePriceList()
{
    std::string path = FileTitle(scene.GetPath()) + ".lst";
    if (!PromptSavePriceList(path, this))
        return;
    // Merged into a copy: saving to a file leaves the scene's own list unchanged, and Cancel still
    // has nothing more to undo.
    PriceList prices(scene.GetPriceList());
    prices.MergePrices(materialList);
    prices.SaveFile(path);
}

bool MatListDlg::PrintTo(QPrinter& printer)
{
    if (listWindow->Print(printer, FileTitle(scene.GetPath())))
        return true;
    App::ErrorBox(kPageNotPrintedId, nullptr, this);
    return false;
}

void MatListDlg::OnPrint()
{
    // The page setup's printer, which may be a PDF file.
    QPrinter& printer = PageSetup::Get().Printer();
    QPrintDialog dialog(&printer, this);
    // Print puts out the whole list from its first page, so choices of a part are not offered.
    dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
    dialog.setOption(QAbstractPrintDialog::PrintCollateCopies, false);
    // A cancel by the user prints nothing and says nothing.
    if (dialog.exec() != QDialog::Accepted)
        return;
    PrintTo(printer);
}

void MatListDlg::OnExport()
{
    std::string path = FileTitle(scene.GetPath()) + ".txt";
    if (!PromptSaveMaterialList(path, this))
        return;
    if (!materialList.ExportMaterialList(path))
        return;
    listWindow->viewport()->update();
    // The desktop's spreadsheet program, when it names one, may open the list.
    std::vector<std::string> command = SpreadsheetProgram::Find();
    if (command.empty())
        return;
    if (App::MessageBox(kOpenInSpreadsheetId, nullptr, App::kMbYesNo | App::kMbIconQuestion, this) != App::kIdYes)
        return;
    // The path goes last, after the program and whatever arguments Find returned with it;
    // command.front() remains the program's name for the error box.
    command.push_back(path);
    std::string error;
    pid_t child = 0;
    if (!Spawn::Start(command, &child, &error)) {
        App::Log("MatListDlg: %s", error.c_str());
        App::ErrorBox(kErrorOpeningId, command.front().c_str(), this);
        return;
    }
    CollectWhenEnded(child);
}
