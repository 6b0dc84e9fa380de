// The project material list: the list window's rows (judged by PIL), editing in place, OK and Cancel with the
// landscape's price list, saving and loading price lists, printing (judged by pdfinfo and pdftotext), the export
// handed to a stub spreadsheet program, the window placement and the Material List command.

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <QApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <QScrollBar>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include "app/base/App.h"
#include "app/controls/InlineEdit.h"
#include "app/controls/UIValues.h"
#include "app/dialogs/FileDialogs.h"
#include "app/document/PriceList.h"
#include "app/document/Scene.h"
#include "app/document/Settings.h"
#include "app/shell/AppCommands.h"
#include "app/shell/CommandTable.h"
#include "app/shell/WindowPlacement.h"
#include "catalog/MatListDlg.h"
#include "catalog/MatListWin.h"
#include "catalog/SpreadsheetProgram.h"
#include "core/DataTestSupport.h"
#include "core/text/Units.h"
#include "platform/settings/MemorySettingsStore.h"
#include "support/GuiApplication.h"
#include "support/OutsideJudge.h"
#include "support/WidgetsApplication.h"
#include "tests/app/base/AnsweringMessageBoxes.h"
#include "tests/app/dialogs/DialogFixture.h"
#include "tests/app/document/SceneTestSupport.h"

namespace {

// A scene object that adds fixed entries to material lists.
class PricedObject : public TestObject
{
public:
    explicit PricedObject(const ObjectHandle& ownHandle) : TestObject(ownHandle) {}

    TEST_CLASS(PricedObject, TestObject);

    struct Entry
    {
        std::string category;
        std::string item;
        float quantity;
        int32_t unitKind;
    };
    void AddToMaterialList() override
    {
        for (const Entry& entry : entries)
            Scene::Get()->AddMaterialItem(entry.category, entry.item, entry.quantity, entry.unitKind);
    }

    std::vector<Entry> entries;
};

void Key(QWidget* widget, int key, const QString& text = QString())
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(widget, &press);
}

void Type(QWidget* widget, const QString& text)
{
    for (const QChar c : text)
        Key(widget, c.isDigit() ? Qt::Key_0 + c.digitValue() : Qt::Key_A, QString(c));
}

void MouseTo(QWidget* widget, const QPoint& at)
{
    QMouseEvent move(QEvent::MouseMove, QPointF(at), widget->mapToGlobal(QPointF(at)), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(widget, &move);
}

void Click(QWidget* widget, const QPoint& at)
{
    MouseTo(widget, at);
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(at), widget->mapToGlobal(QPointF(at)), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(at), widget->mapToGlobal(QPointF(at)), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &release);
}

// Shows the window and waits until the window manager has made it the active one: only then does a widget inside it
// hold the keyboard, and only then does taking the focus away send the focus-out that ends an open edit.
bool ShowActive(QWidget& window)
{
    window.show();
    window.activateWindow();
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (QApplication::activeWindow() != &window && std::chrono::steady_clock::now() < until) {
        QApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return QApplication::activeWindow() == &window;
}

constexpr char kCatalogTests[] = "catalog_tests";

class MatListTest : public DialogFixture<SceneFixture, kCatalogTests>
{
public:
    static void SetUpTestSuite()
    {
        DialogFixture::SetUpTestSuite();
        PricedObject::Register();
    }

protected:
    void SetUpDialog() override
    {
        services.InstallSettingsStore(store);
        services.MakeScratchFolder(folder);
        boxesInstall.Install(&boxes);
    }
    void TearDown() override
    {
        boxesInstall.Restore();
        SetFileDialogRunner({});
        SceneFixture::TearDown();
    }

    // Three categories of ten items in all, from three objects.
    void AddTenItems()
    {
        Add<PricedObject>("plants")->entries = {{"Plants", "Rose", 3.0f, 0},
                                                {"Plants", "Tulip", 12.0f, 0},
                                                {"Plants", "Fern", 2.0f, 0},
                                                {"Plants", "Hosta", 5.0f, 0}};
        Add<PricedObject>("ground")->entries = {
            {"Ground", "Sod", 144.0f * 100, 5}, {"Ground", "Mulch", 1728.0f * 2, 6}, {"Ground", "Edging", 360.0f, 1}};
        Add<PricedObject>("fences")->entries = {
            {"Fences", "Rail", 84.0f, 1}, {"Fences", "Post", 8.0f, 0}, {"Fences", "Gate", 1.0f, 0}};
        scene->GetPriceList().SetItem("Plants", "Rose", "Red rose", 500.0);
        scene->GetPriceList().SetItem("Fences", "Rail", "", 300.0);
    }
    // Items items in three categories.
    void AddItems(int items)
    {
        auto* object = Add<PricedObject>("many");
        for (int i = 0; i < items; ++i)
            object->entries.push_back(
                {"Category " + std::to_string(i % 3 + 1), "Item " + std::to_string(i), static_cast<float>(i + 1), 0});
    }
    // The landscape saved as "My Garden.qdt", which names the printed document.
    void SaveAsMyGarden()
    {
        shell.savePath = folder->Path("My Garden.qdt");
        ASSERT_TRUE(scene->SaveAs());
    }

    // The picture's rows down the column x, as PIL reads them from the saved picture: the colour names of the runs
    // between black lines, one name a run ("H" heading, "I" item or gap white, "S" subtotal, "T" total; other
    // colours, a letter's smoothed edge, are passed over); the background below the rows is left out.
    std::string Rows(const QImage& picture, int x)
    {
        const std::string file = folder->Path("rows.png");
        EXPECT_TRUE(picture.save(QString::fromStdString(file)));
        const JudgeRun run = OutsideJudge::Run("import sys\n"
                                               "from PIL import Image\n"
                                               "im = Image.open(sys.argv[1]).convert('RGB')\n"
                                               "x = int(sys.argv[2])\n"
                                               "names = {(192, 220, 255): 'H', (255, 255, 255): 'I',\n"
                                               "         (220, 220, 220): 'S', (255, 255, 192): 'T'}\n"
                                               "runs = []\n"
                                               "last = None\n"
                                               "for y in range(im.height):\n"
                                               "    p = im.getpixel((x, y))\n"
                                               "    if p == (0, 0, 0):\n"
                                               "        last = None\n"
                                               "        continue\n"
                                               "    # The edge of a letter's smoothing is neither row nor line.\n"
                                               "    name = names.get(p)\n"
                                               "    if name is None:\n"
                                               "        continue\n"
                                               "    if name != last:\n"
                                               "        runs.append(name)\n"
                                               "    last = name\n"
                                               "while runs and runs[-1] == 'I':\n"
                                               "    runs.pop()\n"
                                               "print(''.join(runs), end='')\n",
                                               {file, std::to_string(x)});
        EXPECT_TRUE(run.Ok()) << run.errors;
        return run.output;
    }

    // The file dialogs answer path (cancelled when empty) and keep what they were asked.
    void AnswerFileDialogs(const std::string& path)
    {
        SetFileDialogRunner([this, path](const FileDialogRequest& request) {
            asked.push_back(request.initialName);
            FileDialogAnswer answer;
            answer.accepted = !path.empty();
            answer.path = path;
            return answer;
        });
    }

    // The position of the row of an item (category index, item index) in the window's picture.
    int ItemRowTop(const MatListWin& window, const PriceList& list, size_t category, size_t item)
    {
        const MatListWin::Metrics& m = window.GetMetrics();
        int y = 0;
        for (size_t c = 0; c < category; ++c)
            y += 2 * m.headerRowHeight + static_cast<int>(list.GetCategories()[c].items.size()) * m.itemRowHeight +
                 m.sectionGap;
        return y + m.headerRowHeight + static_cast<int>(item) * m.itemRowHeight;
    }

    MemorySettingsStore store;
    // Made by the tests that switch the unit system.
    std::unique_ptr<Settings> settings;
    std::unique_ptr<ScratchFolder> folder;
    std::vector<std::string> boxTexts;
    int boxAnswer = App::kIdOk;
    AnsweringMessageBoxes boxes{[this](const std::string& text, uint32_t, QWidget*) {
        boxTexts.push_back(text);
        return boxAnswer;
    }};
    ScopedInstall<MessageBoxHost> boxesInstall;
    std::vector<std::string> asked;
};

// ---- The list window

TEST_F(MatListTest, TheWindowShowsEachCategoryWithItsItemsAndSubtotalThenTheTotal)
{
    AddTenItems();
    MatListDlg dialog(nullptr, *scene);
    dialog.show();
    QApplication::processEvents();
    MatListWin* window = dialog.ListWindow();
    const QImage picture = window->Picture();
    EXPECT_EQ(Rows(picture, 3), "HIIIISI"
                                "HIIISI"
                                "HIIISI"
                                "T");
    // The rows' heights follow the layout, and the whole list is what the content height says.
    const MatListWin::Metrics& m = window->GetMetrics();
    EXPECT_EQ(window->ContentHeight(),
              3 * (2 * m.headerRowHeight + m.sectionGap) + 10 * m.itemRowHeight + m.headerRowHeight);
    // The number columns lie at the right: quantity, unit price, cost.
    EXPECT_LT(m.quantityLeft, m.priceLeft);
    EXPECT_LT(m.priceLeft, m.costLeft);
    EXPECT_EQ(m.costLeft + m.costWidth, window->viewport()->width());
    // Each heading carries the column lines of the numbers; the subtotal only the cost's.
    EXPECT_EQ(picture.pixel(m.priceLeft, 3) & 0xFFFFFFu, 0u);
    const int subtotalTop = ItemRowTop(*window, dialog.MaterialList(), 0, 4);
    EXPECT_EQ(picture.pixel(m.priceLeft, subtotalTop + 3) & 0xFFFFFFu, 0xDCDCDCu);
    EXPECT_EQ(picture.pixel(m.costLeft, subtotalTop + 3) & 0xFFFFFFu, 0u);
    // The prices of the landscape's list are shown: the rose's description and price, the rail's cost.
    const PriceItem* rose = dialog.MaterialList().FindItem("Plants", "Rose");
    ASSERT_NE(rose, nullptr);
    EXPECT_EQ(rose->customDescription, "Red rose");
    EXPECT_EQ(dialog.MaterialList().FindItem("Fences", "Rail")->cost, 2100.0);
    EXPECT_EQ(dialog.MaterialList().GetTotal(), 1500.0 + 2100.0);
}

TEST_F(MatListTest, ALandscapeWithoutObjectsShowsTheTotalRowAlone)
{
    MatListDlg dialog(nullptr, *scene);
    dialog.show();
    QApplication::processEvents();
    const QImage picture = dialog.ListWindow()->Picture();
    EXPECT_EQ(Rows(picture, 1), "T");
    EXPECT_EQ(dialog.MaterialList().GetTotal(), 0.0);
    EXPECT_EQ(dialog.ListWindow()->ContentHeight(), dialog.ListWindow()->GetMetrics().headerRowHeight);
}

TEST_F(MatListTest, TheLayoutKeepsItsMinimumAndResizingScrollsToTheTop)
{
    // Buttons 90 x 24 pixels (wider when the interface font's widest label needs it, with 6 pixels beside it on
    // each side), 10 pixels from the right, 6 units apart, a wider gap after Help; the list window to 24 pixels
    // left of the buttons, full height.
    const MatListDlg::Placement wide = MatListDlg::LayoutFor(QSize(600, 400));
    ASSERT_EQ(wide.buttons.size(), 7u);
    const QFontMetrics metrics(UIValues::Font());
    int widest = 0;
    for (const char* label :
         {"OK", "Cancel", "Help", "Export...", "Print...", "Save Price List...", "Load Price List..."})
        widest = std::max(widest, metrics.horizontalAdvance(QString::fromLatin1(label)));
    const int w = std::max(90, widest + 12);
    const int tops[] = {9, 43, 78, 131, 165, 199, 234};
    for (size_t i = 0; i < 7; ++i) {
        EXPECT_EQ(wide.buttons[i], QRect(600 - 10 - w, tops[i], w, 24)) << i;
    }
    EXPECT_EQ(wide.list, QRect(0, 0, 600 - 24 - w, 400));
    // Under 255 x 276 the layout stays that of the minimum.
    const MatListDlg::Placement small = MatListDlg::LayoutFor(QSize(100, 50));
    EXPECT_EQ(small.list, QRect(0, 0, 255 - 24 - w, 276));
    EXPECT_EQ(small.buttons[0], QRect(255 - 10 - w, 9, w, 24));

    AddItems(60);
    MatListDlg dialog(nullptr, *scene);
    dialog.show();
    QApplication::processEvents();
    EXPECT_GE(dialog.width(), MatListDlg::kMinTrackWidth);
    EXPECT_GE(dialog.height(), MatListDlg::kMinTrackHeight);
    QScrollBar* bar = dialog.ListWindow()->verticalScrollBar();
    EXPECT_EQ(bar->maximum(), dialog.ListWindow()->ContentHeight() - dialog.ListWindow()->viewport()->height());
    // The wheel scrolls by heading rows, a notch at a time.
    const int header = dialog.ListWindow()->GetMetrics().headerRowHeight;
    QWidget* viewport = dialog.ListWindow()->viewport();
    QWheelEvent wheel(QPointF(20, 20), viewport->mapToGlobal(QPointF(20, 20)), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(viewport, &wheel);
    EXPECT_EQ(bar->value(), QApplication::wheelScrollLines() * header);
    QWheelEvent back(QPointF(20, 20), viewport->mapToGlobal(QPointF(20, 20)), QPoint(), QPoint(0, 120), Qt::NoButton,
                     Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(viewport, &back);
    EXPECT_EQ(bar->value(), 0);
    bar->setValue(200);
    dialog.resize(700, 500);
    QApplication::processEvents();
    EXPECT_EQ(bar->value(), 0);
    // (The X server may have answered an earlier size meanwhile: the layout is that of the size the dialog has.)
    EXPECT_EQ(dialog.ListWindow()->geometry(), MatListDlg::LayoutFor(dialog.size()).list);
}

// ---- Editing in place

TEST_F(MatListTest, ATypedPriceUpdatesTheCostSubtotalAndTotalAtOnce)
{
    AddTenItems();
    MatListDlg dialog(nullptr, *scene);
    dialog.show();
    QApplication::processEvents();
    MatListWin* window = dialog.ListWindow();
    QWidget* viewport = window->viewport();
    const MatListWin::Metrics& m = window->GetMetrics();
    // The tulips' unit price cell.
    const QPoint priceCell((m.priceLeft + m.costLeft) / 2, ItemRowTop(*window, dialog.MaterialList(), 0, 1) + 5);
    MouseTo(viewport, priceCell);
    window->Picture();
    ASSERT_NE(window->EditItem(), nullptr);
    EXPECT_EQ(window->EditItem()->name, "Tulip");
    EXPECT_FALSE(window->EditingDescription());
    Click(viewport, priceCell);
    InlineEdit* editor = window->Editor();
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(editor->IsNumeric());
    EXPECT_EQ(editor->text(), "0.00");
    EXPECT_EQ(editor->geometry(), window->EditRect().adjusted(2, 2, -2, -2));
    // Letters and the dollar sign are refused.
    Type(editor, QStringLiteral("1a2$.5"));
    EXPECT_EQ(editor->text(), "12.5");
    Key(editor, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(window->Editor(), nullptr);
    const PriceItem* tulip = dialog.MaterialList().FindItem("Plants", "Tulip");
    EXPECT_EQ(FormatMoney(tulip->unitPrice, true), "$12.50");
    EXPECT_EQ(tulip->cost, 15000.0);
    EXPECT_EQ(dialog.MaterialList().GetCategories()[0].subtotal, 1500.0 + 15000.0);
    EXPECT_EQ(dialog.MaterialList().GetTotal(), 1500.0 + 15000.0 + 2100.0);
    // More than nine characters are not taken.
    Click(viewport, priceCell);
    ASSERT_NE(window->Editor(), nullptr);
    Type(window->Editor(), QStringLiteral("12345678901"));
    EXPECT_EQ(window->Editor()->text(), "123456789");
    // Escape ends the edit and keeps the price.
    Key(window->Editor(), Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_EQ(window->Editor(), nullptr);
    EXPECT_EQ(tulip->unitPrice, 1250.0);
    // A price that reads as no number is 0.
    Click(viewport, priceCell);
    ASSERT_NE(window->Editor(), nullptr);
    Type(window->Editor(), QStringLiteral("."));
    Key(window->Editor(), Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(tulip->unitPrice, 0.0);
    EXPECT_EQ(dialog.MaterialList().GetTotal(), 1500.0 + 2100.0);
    // Every edit that ended is gone from the window.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(viewport->findChildren<InlineEdit*>().isEmpty());
}

TEST_F(MatListTest, AClearedDescriptionIsTheItemsOwnNameAgain)
{
    AddTenItems();
    MatListDlg dialog(nullptr, *scene);
    ASSERT_TRUE(ShowActive(dialog));
    MatListWin* window = dialog.ListWindow();
    const QPoint roseCell(10, ItemRowTop(*window, dialog.MaterialList(), 0, 0) + 5);
    Click(window->viewport(), roseCell);
    ASSERT_NE(window->Editor(), nullptr);
    EXPECT_FALSE(window->Editor()->IsNumeric());
    EXPECT_EQ(window->Editor()->text(), "Red rose");
    Key(window->Editor(), Qt::Key_Backspace);
    EXPECT_EQ(window->Editor()->text(), "");
    Key(window->Editor(), Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(dialog.MaterialList().FindItem("Plants", "Rose")->customDescription, "Rose");
    // A new description, ended by a click elsewhere (the edit loses the focus).
    Click(window->viewport(), roseCell);
    ASSERT_NE(window->Editor(), nullptr);
    Type(window->Editor(), QStringLiteral("a"));
    window->setFocus();
    window->Editor() ? window->Editor()->clearFocus() : void();
    QApplication::processEvents();
    EXPECT_EQ(window->Editor(), nullptr);
    EXPECT_EQ(dialog.MaterialList().FindItem("Plants", "Rose")->customDescription, "a");
}

// ---- OK, Cancel and price list files

TEST_F(MatListTest, OkMergesEveryShownItemIntoTheLandscapesPriceList)
{
    AddTenItems();
    scene->SetModifiedFlag(false);
    MatListDlg dialog(nullptr, *scene);
    dialog.MaterialList().SetItem("Plants", "Tulip", "Parrot tulip", 125.0);
    dialog.OnOK();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    const PriceList& prices = scene->GetPriceList();
    int items = 0;
    for (const PriceCategory& category : prices.GetCategories())
        items += static_cast<int>(category.items.size());
    EXPECT_EQ(items, 10);
    EXPECT_EQ(prices.FindItem("Plants", "Tulip")->customDescription, "Parrot tulip");
    EXPECT_EQ(prices.FindItem("Plants", "Tulip")->unitPrice, 125.0);
    EXPECT_EQ(prices.FindItem("Plants", "Rose")->customDescription, "Red rose");
    EXPECT_TRUE(scene->IsModified());
    EXPECT_FALSE(scene->IsPristine());
}

TEST_F(MatListTest, CancelAfterLoadingAnotherListRestoresThePriceListOfTheStart)
{
    AddTenItems();
    folder->Write("other.lst",
                  "Category\tDefault\tCustom\tPrice\r\nPlants\tRose\tPink rose\t$9\r\nPlants\tFern\t\t2\r\n");
    MatListDlg dialog(nullptr, *scene);
    dialog.MaterialList().SetItem("Plants", "Tulip", "Edited", 1.0);
    AnswerFileDialogs(folder->Path("other.lst"));
    dialog.OnLoadPriceList();
    // The loaded list is the landscape's now, and the shown list is built from it again (edits gone).
    EXPECT_EQ(scene->GetPriceList().FindItem("Plants", "Rose")->customDescription, "Pink rose");
    EXPECT_EQ(scene->GetPriceList().FindItem("Fences", "Rail"), nullptr);
    EXPECT_EQ(dialog.MaterialList().FindItem("Plants", "Rose")->unitPrice, 900.0);
    EXPECT_EQ(dialog.MaterialList().FindItem("Plants", "Fern")->unitPrice, 200.0);
    EXPECT_EQ(dialog.MaterialList().FindItem("Plants", "Tulip")->customDescription, "Tulip");
    EXPECT_EQ(dialog.MaterialList().GetTotal(), 2700.0 + 400.0);
    // A file that is not there changes nothing.
    AnswerFileDialogs(folder->Path("missing.lst"));
    dialog.OnLoadPriceList();
    EXPECT_EQ(scene->GetPriceList().FindItem("Plants", "Rose")->customDescription, "Pink rose");
    dialog.OnCancel();
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_EQ(scene->GetPriceList().FindItem("Plants", "Rose")->customDescription, "Red rose");
    EXPECT_EQ(scene->GetPriceList().FindItem("Fences", "Rail")->unitPrice, 300.0);
    EXPECT_EQ(scene->GetPriceList().FindItem("Plants", "Fern"), nullptr);
}

TEST_F(MatListTest, SavePriceListWritesTheLandscapesListWithTheShownPrices)
{
    AddTenItems();
    SaveAsMyGarden();
    MatListDlg dialog(nullptr, *scene);
    dialog.MaterialList().SetItem("Ground", "Sod", "", 45.0);
    AnswerFileDialogs(folder->Path("garden prices.lst"));
    dialog.OnSavePriceList();
    EXPECT_EQ(asked, std::vector<std::string>{"My Garden.lst"});
    PriceList read;
    ASSERT_TRUE(read.LoadFile(folder->Path("garden prices.lst")));
    EXPECT_EQ(read.FindItem("Ground", "Sod")->unitPrice, 45.0);
    EXPECT_EQ(read.FindItem("Plants", "Rose")->customDescription, "Red rose");
    EXPECT_EQ(read.FindItem("Fences", "Rail")->unitPrice, 300.0);
    // The landscape's own list is not changed by a save.
    EXPECT_EQ(scene->GetPriceList().FindItem("Ground", "Sod"), nullptr);
}

// ---- Unit systems

// What a material list shows of its money: every cost, every subtotal and the total, to the cent.
std::vector<std::string> Money(const PriceList& list)
{
    std::vector<std::string> shown;
    for (const PriceCategory& category : list.GetCategories()) {
        for (const PriceItem& item : category.items)
            shown.push_back(item.name + " " + FormatMoney(item.cost, true));
        shown.push_back(category.name + " " + FormatMoney(category.subtotal, true));
    }
    shown.push_back("total " + FormatMoney(list.GetTotal(), true));
    return shown;
}

// Only the unit system changes, in Program settings, while the landscape stays: imperial to metric and back, and
// metric to imperial and back, over lengths, areas, volumes and pieces. Every cost, subtotal and total of the list
// is the same to the cent before and after each switch, and each unit price is shown converted, per the unit shown
// beside it. A price typed in the other system and taken with OK keeps every other total as it was.
TEST_F(MatListTest, TotalsStayTheSameToTheCentWhenOnlyTheUnitSystemChanges)
{
    services.MakeSettings(settings, store);
    struct Entry
    {
        const char* item;
        float quantity;
        int32_t unitKind;
        double price;
        // The unit price as the list shows it in the other system.
        const char* converted;
    };
    struct Case
    {
        const char* what;
        bool metricFirst;
        std::vector<Entry> entries;
    };
    const Case cases[] = {
        // The first hour's garden: $2.50 a square foot of lawn over 5481 square feet, and a bench.
        {"lawn and bench",
         false,
         {{"Lawn", 5481.0f * 144.0f - 50.0f, 5, 250.0, "$26.91 per sq m"},
          {"Bench", 1.0f, 0, 12000.0, "$120.00 each"}}},
        {"every kind",
         false,
         {{"Rail", 124.0f, 1, 300.0, "$9.84 per m"},
          {"Sod", 144.0f * 100.0f + 70.0f, 5, 45.0, "$4.84 per sq m"},
          {"Mulch", 1728.0f * 2.4f, 6, 3500.0, "$1236.01 per cu m"},
          {"Rose", 7.0f, 0, 500.0, "$5.00 each"}}},
        {"priced in metric",
         true,
         {{"Path", 3937.0f, 1, 1250.0, "$3.81 per ft"},
          {"Patio", 155000.0f, 5, 2700.0, "$2.51 per sq ft"},
          {"Gravel", 61024.0f, 6, 4800.0, "$1.36 per cu ft"},
          {"Lamp", 3.0f, 0, 8999.0, "$89.99 each"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        scene->NewDocument();
        settings->SetMetric(c.metricFirst);
        scene->GetPriceList().Clear();
        auto* object = Add<PricedObject>("priced");
        for (const Entry& entry : c.entries) {
            object->entries.push_back({"Materials", entry.item, entry.quantity, entry.unitKind});
            scene->GetPriceList().SetItem("Materials", entry.item, "", entry.price);
        }
        std::vector<std::string> before;
        {
            MatListDlg dialog(nullptr, *scene);
            before = Money(dialog.MaterialList());
        }
        for (const bool metric : {!c.metricFirst, c.metricFirst, !c.metricFirst}) {
            SCOPED_TRACE(metric ? "metric" : "imperial");
            settings->SetMetric(metric);
            MatListDlg dialog(nullptr, *scene);
            EXPECT_EQ(Money(dialog.MaterialList()), before);
            if (metric == c.metricFirst)
                continue;
            // Each price per the unit shown beside it, in the system of the display.
            for (const Entry& entry : c.entries) {
                const PriceItem* item = dialog.MaterialList().FindItem("Materials", entry.item);
                ASSERT_NE(item, nullptr);
                EXPECT_EQ(MatListWin::UnitPriceText(*item, metric).toStdString(), entry.converted) << entry.item;
            }
        }
        // A price typed in the other system: the item costs what it shows, the others stay as they were, and after
        // OK and a switch back every total is what it was at OK.
        settings->SetMetric(!c.metricFirst);
        std::vector<std::string> atOk;
        {
            MatListDlg dialog(nullptr, *scene);
            PriceItem* first = dialog.MaterialList().ItemAt(0, 0);
            ASSERT_NE(first, nullptr);
            first->unitPrice = 1000.0;
            dialog.MaterialList().ComputeTotals();
            atOk = Money(dialog.MaterialList());
            for (size_t i = 1; i < c.entries.size(); ++i)
                EXPECT_EQ(atOk[i], before[i]);
            dialog.OnOK();
        }
        settings->SetMetric(c.metricFirst);
        {
            MatListDlg dialog(nullptr, *scene);
            EXPECT_EQ(Money(dialog.MaterialList()), atOk);
        }
    }
}

// ---- Printing

// The PDF's page count (pdfinfo) and its text (pdftotext, pages apart by form feeds).
struct PdfText
{
    int pages = 0;
    std::vector<std::string> pageTexts;
};

PdfText ReadPdf(const std::string& path)
{
    PdfText pdf;
    const JudgeRun run = OutsideJudge::Run(
        "import subprocess, sys, json\n"
        "info = subprocess.run(['pdfinfo', sys.argv[1]], capture_output=True, text=True, check=True).stdout\n"
        "pages = [int(l.split()[1]) for l in info.splitlines() if l.startswith('Pages:')][0]\n"
        "text = subprocess.run(['pdftotext', '-layout', sys.argv[1], '-'], capture_output=True, text=True,\n"
        "                      check=True).stdout\n"
        "print(pages)\n"
        "sys.stdout.write(text)\n",
        {path});
    EXPECT_TRUE(run.Ok()) << run.errors;
    const size_t firstLine = run.output.find('\n');
    if (firstLine == std::string::npos)
        return pdf;
    pdf.pages = std::atoi(run.output.substr(0, firstLine).c_str());
    std::string rest = run.output.substr(firstLine + 1);
    size_t start = 0;
    for (;;) {
        const size_t feed = rest.find('\f', start);
        pdf.pageTexts.push_back(rest.substr(start, feed == std::string::npos ? std::string::npos : feed - start));
        if (feed == std::string::npos)
            break;
        start = feed + 1;
    }
    return pdf;
}

void ToPdf(QPrinter& printer, const std::string& path)
{
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(path));
    printer.setPageSize(QPageSize(QPageSize::Letter));
}

TEST_F(MatListTest, SixtyItemsPrintOnPagesWithTheirHeader)
{
    AddItems(60);
    SaveAsMyGarden();
    MatListDlg dialog(nullptr, *scene);
    QPrinter printer(QPrinter::HighResolution);
    const std::string path = folder->Path("list.pdf");
    ToPdf(printer, path);
    ASSERT_TRUE(dialog.PrintTo(printer));
    EXPECT_TRUE(boxTexts.empty());
    const PdfText pdf = ReadPdf(path);
    ASSERT_GE(pdf.pages, 2);
    ASSERT_GE(pdf.pageTexts.size(), 2u);
    for (int page = 1; page <= pdf.pages; ++page) {
        const std::string& text = pdf.pageTexts[static_cast<size_t>(page - 1)];
        EXPECT_NE(text.find("Project Material List - My Garden"), std::string::npos) << page;
        EXPECT_NE(text.find("Page " + std::to_string(page)), std::string::npos) << page;
    }
    // Every item is printed once, and the total at the end.
    std::string all;
    for (const std::string& text : pdf.pageTexts)
        all += text;
    for (int i = 0; i < 60; ++i) {
        const std::string name = "Item " + std::to_string(i) + " ";
        const size_t first = all.find(name);
        EXPECT_NE(first, std::string::npos) << name;
        EXPECT_EQ(all.find(name, first + 1), std::string::npos) << name;
    }
    EXPECT_NE(pdf.pageTexts[static_cast<size_t>(pdf.pages - 1)].find("Project Total"), std::string::npos);
}

TEST_F(MatListTest, AHeadingAtTheFootOfAPageIsDrawnThereAndItsItemsGoOnAfterIt)
{
    AddItems(6);
    MatListDlg dialog(nullptr, *scene);
    MatListWin* window = dialog.ListWindow();
    QImage picture(400, 2000, QImage::Format_RGB32);
    QPainter painter(&picture);
    window->Layout(&picture, picture.rect(), false);
    const MatListWin::Metrics& m = window->GetMetrics();
    // Room for the heading and less than two heading rows more: the heading alone is drawn.
    EXPECT_EQ(window->DrawList(painter, picture.rect(), 3 * m.headerRowHeight), m.headerRowHeight);
    // The next page goes on from there with the first item.
    EXPECT_EQ(window->DrawList(painter, picture.rect(), m.headerRowHeight + m.itemRowHeight + 2 * m.headerRowHeight),
              m.headerRowHeight + m.itemRowHeight);
    // Without a limit the whole list, total included.
    EXPECT_EQ(window->DrawList(painter, picture.rect(), INT_MAX), window->ContentHeight());
}

TEST_F(MatListTest, AnEmptyListPrintsTheTotalRow)
{
    MatListDlg dialog(nullptr, *scene);
    QPrinter printer(QPrinter::HighResolution);
    const std::string path = folder->Path("empty.pdf");
    ToPdf(printer, path);
    ASSERT_TRUE(dialog.PrintTo(printer));
    const PdfText pdf = ReadPdf(path);
    EXPECT_EQ(pdf.pages, 1);
    ASSERT_FALSE(pdf.pageTexts.empty());
    EXPECT_NE(pdf.pageTexts[0].find("Project Total"), std::string::npos);
    EXPECT_NE(pdf.pageTexts[0].find("$0.00"), std::string::npos);
    EXPECT_NE(pdf.pageTexts[0].find("Page 1"), std::string::npos);
}

TEST_F(MatListTest, APageTooShortForARowOrARefusedJobIsToldAndEnds)
{
    AddItems(10);
    struct Case
    {
        const char* what;
        std::string file;
        QSizeF pageMm;
    };
    const Case cases[] = {
        {"the header takes the page", folder->Path("short.pdf"), QSizeF(60, 12)},
        {"the job cannot start", folder->Path("no such folder/list.pdf"), QSizeF(216, 279)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        boxTexts.clear();
        MatListDlg dialog(nullptr, *scene);
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromStdString(c.file));
        printer.setPageSize(QPageSize(c.pageMm, QPageSize::Millimeter));
        printer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
        const auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE(dialog.PrintTo(printer));
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
        EXPECT_EQ(boxTexts, std::vector<std::string>{"The page could not be printed."});
    }
}

// ---- Export

class MatListExportTest : public MatListTest
{
protected:
    void SetUp() override
    {
        MatListTest::SetUp();
        if (IsSkipped())
            return;
        // Stub programs first on the path, a scratch data home for the desktop's entries, a scratch temporary folder.
        folder->Write("bin/.keep", "");
        folder->Write("data/applications/.keep", "");
        folder->Write("tmp/.keep", "");
        std::filesystem::remove(folder->Path("tmp/.keep"));
        const char* path = std::getenv("PATH");
        services.SetEnvironment("PATH", folder->Path("bin") + ":" + (path ? path : "/usr/bin:/bin"));
        services.SetEnvironment("XDG_DATA_HOME", folder->Path("data"));
        services.SetEnvironment("XDG_DATA_DIRS", folder->Path("nothing"));
        services.SetEnvironment("TMPDIR", folder->Path("tmp"));
    }

    void Script(const std::string& name, const std::string& text)
    {
        folder->Write("bin/" + name, "#!/bin/sh\n" + text);
        ::chmod(folder->Path("bin/" + name).c_str(), 0755);
    }

    // The arguments the stub spreadsheet was started with, one a line; empty when it did not run in time.
    std::string WaitForSheet()
    {
        const std::string file = folder->Path("sheet-arguments.txt");
        for (int i = 0; i < 400 && !std::filesystem::exists(folder->Path("sheet-done")); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        std::ifstream in(file);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
};

TEST_F(MatListExportTest, WithoutASpreadsheetProgramTheFileIsWrittenAndNothingAsked)
{
    Script("xdg-mime", "exit 0\n");
    AddTenItems();
    MatListDlg dialog(nullptr, *scene);
    const std::string path = folder->Path("the list.txt");
    AnswerFileDialogs(path);
    dialog.OnExport();
    EXPECT_TRUE(boxTexts.empty());
    EXPECT_TRUE(std::filesystem::exists(path));
    EXPECT_EQ(asked, std::vector<std::string>{".txt"});
    EXPECT_TRUE(std::filesystem::is_empty(folder->Path("tmp")));
}

TEST_F(MatListExportTest, TheSpreadsheetProgramGetsThePathAsOneArgumentWhenTheUserSaysYes)
{
    Script("xdg-mime", "[ \"$1 $2 $3\" = 'query default application/vnd.ms-excel' ] && echo stub-sheet.desktop\n");
    Script("stub-sheet", "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" + folder->Path("sheet-arguments.txt") +
                             "'\ntouch '" + folder->Path("sheet-done") + "'\n");
    folder->Write("data/applications/stub-sheet.desktop",
                  "[Desktop Entry]\nType=Application\nName=Sheet\nExec=stub-sheet --calc %U\n");
    EXPECT_EQ(SpreadsheetProgram::Find(), (std::vector<std::string>{"stub-sheet", "--calc"}));
    AddTenItems();
    boxAnswer = App::kIdYes;
    MatListDlg dialog(nullptr, *scene);
    const std::string path = folder->Path("my \"best\" list; 'x'.txt");
    AnswerFileDialogs(path);
    dialog.OnExport();
    EXPECT_EQ(boxTexts, std::vector<std::string>{
                            "Would you like to open your exported Material List in your spreadsheet program?"});
    EXPECT_EQ(WaitForSheet(), "--calc\n" + path + "\n");
    EXPECT_TRUE(std::filesystem::exists(path));
    EXPECT_TRUE(std::filesystem::is_empty(folder->Path("tmp")));
}

TEST_F(MatListExportTest, NoMeansNoProgramAndAProgramThatDoesNotStartIsTold)
{
    Script("xdg-mime", "echo gone.desktop\n");
    folder->Write("data/applications/gone.desktop", "[Desktop Entry]\nExec=\"no such sheet\" %f\n");
    AddTenItems();
    MatListDlg dialog(nullptr, *scene);
    AnswerFileDialogs(folder->Path("list.txt"));
    boxAnswer = App::kIdNo;
    dialog.OnExport();
    EXPECT_EQ(boxTexts.size(), 1u);
    boxTexts.clear();
    boxAnswer = App::kIdYes;
    dialog.OnExport();
    EXPECT_EQ(boxTexts, (std::vector<std::string>{
                            "Would you like to open your exported Material List in your spreadsheet program?",
                            "Error opening no such sheet"}));
}

TEST(SpreadsheetProgram, TheExecLineSplitsIntoWordsWithoutFieldCodes)
{
    struct Case
    {
        const char* exec;
        std::vector<std::string> words;
    };
    const Case cases[] = {
        {"sheet %U", {"sheet"}},
        {"/opt/my sheet/run", {"/opt/my", "sheet/run"}},
        {"\"/opt/my sheet/run\" --calc %f", {"/opt/my sheet/run", "--calc"}},
        {"run \"a \\\"quoted\\\" word\" 100%%", {"run", "a \"quoted\" word", "100%"}},
        {"  %F  ", {}},
        {"", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SpreadsheetProgram::SplitExec(c.exec), c.words) << c.exec;
}

// ---- Placement and the command

TEST_F(MatListTest, ThePlacementIsKeptWhenTheDialogClosesAndRestoredWhenItOpens)
{
    {
        // Placed before it is shown, so that no answer of the X server moves it back meanwhile.
        MatListDlg dialog(nullptr, *scene);
        dialog.setGeometry(120, 90, 700, 450);
        dialog.OnCancel();
    }
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(store.GetBinary("Settings", "MatListDlg", bytes));
    WindowPlacement placement;
    ASSERT_TRUE(WindowPlacement::Decode(bytes, placement));
    EXPECT_EQ(QRect(placement.left, placement.top, placement.right - placement.left, placement.bottom - placement.top),
              QRect(120, 90, 700, 450));
    {
        MatListDlg dialog(nullptr, *scene);
        EXPECT_EQ(dialog.geometry().size(), QSize(700, 450));
        EXPECT_EQ(dialog.ListWindow()->geometry(), MatListDlg::LayoutFor(QSize(700, 450)).list);
    }
    // A stored value of another size is not a placement.
    bytes.push_back(0);
    store.SetBinary("Settings", "MatListDlg", bytes);
    MatListDlg dialog(nullptr, *scene);
    EXPECT_EQ(dialog.size(), QSize(MatListDlg::kMinTrackWidth, MatListDlg::kMinTrackHeight));
}

TEST_F(MatListTest, TheMaterialListCommandIsTheCatalogues)
{
    AppCommands::Handler* handler = AppCommands::FindHandler(CommandTable::kMaterialList);
    ASSERT_NE(handler, nullptr);
    AppCommands::Context context;
    context.hasScene = true;
    EXPECT_TRUE(handler->StateOf(CommandTable::kMaterialList, context).enabled);
    context.walkthrough = true;
    EXPECT_FALSE(handler->StateOf(CommandTable::kMaterialList, context).enabled);
    // Help, by its button's work and by F1, opens the list's topic.
    MatListDlg dialog(nullptr, *scene);
    dialog.OnHelp();
    QKeyEvent f1(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
    QApplication::sendEvent(&dialog, &f1);
    EXPECT_EQ(shell.helpTopics, (std::vector<int>{806, 806}));
}

} // namespace
