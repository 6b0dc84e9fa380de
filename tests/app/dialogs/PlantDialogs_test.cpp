// The plant dialogs: the growth slider's positions and labels, the growth stored at once and the plants regrown
// while it moves, Cancel putting the old growth back; the search dialog's record with its texts trimmed; the zone
// maps, their region kept on Close only, also when run from the search dialog.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>

#include <gtest/gtest.h>

#include "app/controls/Checkbox.h"
#include "app/controls/ControlEvent.h"
#include "app/controls/Slider.h"
#include "app/controls/TextureImage.h"
#include "app/controls/UISkin.h"
#include "app/dialogs/GrowthDlg.h"
#include "app/dialogs/PlantSearchDlg.h"
#include "app/dialogs/PlantZoneDlg.h"
#include "app/document/Settings.h"
#include "core/io/DataFileSystem.h"
#include "core/io/MemoryDataStream.h"
#include "platform/gfx/Image32.h"
#include "platform/gfx/codecs/ImageCodec.h"
#include "platform/settings/MemorySettingsStore.h"
#include "tests/app/dialogs/DialogFixture.h"
#include "tests/app/dialogs/LabelFit.h"
#include "tests/core/DataTestSupport.h"

namespace {

// The repository's data (its zone maps), the settings over a store in memory, the skin.
class PlantDialogsTest : public DialogFixture<>
{
protected:
    // The base fixture's hook, run before each test's body. The store comes before the settings
    // made over it, and the home is chosen before the data files are opened from it.
    void SetUpDialog() override
    {
        services.InstallSettingsStore(store);
        services.UseRepositoryHome();
        services.OpenDataFiles(files);
        services.MakeSettings(settings, store);
        skin = std::make_unique<UISkin>();
    }
    void TearDown() override
    {
        // The skin goes while the base fixture is still up; left to the destructor, it would
        // outlive everything TearDown takes down.
        skin.reset();
        SceneFixture::TearDown();
    }

    // The slider moved as the user moves it: its position, then its scroll message to the dialog.
    static void Drag(GrowthDlg& dialog, int position)
    {
        // The cast is unchecked, so the id has to be that of the slider.
        auto* slider = static_cast<Slider*>(dialog.Control(GrowthDlg::kSliderId));
        slider->SetPos(position);
        // Slider and message carry the same position, so the dialog gets one answer whichever of
        // them it reads.
        SendNotification(slider, ControlEvent::kHScroll, GrowthDlg::kSliderId, ControlEvent::kThumbTrack, position);
    }
    static std::string Label(GrowthDlg& dialog)
    {
        // Read from the widget itself, so the tests compare the text on show and not a value
        // computed beside it.
        return static_cast<QLabel*>(dialog.Control(GrowthDlg::kGrowthTextId))->text().toStdString();
    }
    // Runs answer on the next modal dialog once its loop runs.
    static void AnswerNextDialog(std::function<void(QWidget*)> answer)
    {
        // A zero timer fires only when events are processed. Queued before a call that blocks in a
        // modal loop, it runs inside that loop and can close the dialog the caller is waiting for.
        QTimer::singleShot(0, [answer] {
            // Bounded to 200 rounds of at most 5 ms, about a second, so a dialog that never
            // appears cannot hang the test.
            for (int attempt = 0; attempt < 200 && !QApplication::activeModalWidget(); ++attempt)
                QApplication::processEvents(QEventLoop::AllEvents, 5);
            // Without a modal dialog the answer is dropped, and the caller's own expectations fail
            // instead.
            if (QWidget* dialog = QApplication::activeModalWidget())
                answer(dialog);
        });
    }

    // Declared before the settings, so it is destroyed after them: members go in reverse order.
    MemorySettingsStore store;
    std::unique_ptr<ScratchFolder> folder;
    std::unique_ptr<DataFileSystem> files;
    std::unique_ptr<Settings> settings;
    std::unique_ptr<UISkin> skin;
};

} // namespace

TEST_F(PlantDialogsTest, GrowthPositionsReadAsMonthsThenYears)
{
    // Up to position 12 a step is one month; above it a step is a year, (position - 11) * 12
    // months. So 13 gives 24 and the last position, 31, gives 240.
    const struct
    {
        int position;
        int months;
        const char* label;
    } cases[] = {{0, 0, "0 months"}, {1, 1, "1 month"},   {11, 11, "11 months"},
                 {12, 12, "1 year"}, {13, 24, "2 years"}, {31, 240, "20 years"}};
    GrowthDlg dialog(nullptr);
    ExpectLabelsFit(dialog);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // One drag is checked four ways: the label, the growth stored at once, and the two static
        // conversions, which have to be each other's inverse at these positions.
        Drag(dialog, c.position);
        EXPECT_EQ(Label(dialog), c.label);
        EXPECT_EQ(settings->plantGrowth, c.months);
        EXPECT_EQ(GrowthDlg::GrowthOfPosition(c.position), c.months);
        EXPECT_EQ(GrowthDlg::PositionOfGrowth(c.months), c.position);
    }
    // A growth between two positions takes the lower one: 30 months lies between 24 (position 13)
    // and 36 (position 14). Values beyond either end stop at 0 and 31.
    EXPECT_EQ(GrowthDlg::PositionOfGrowth(30), 13);
    EXPECT_EQ(GrowthDlg::PositionOfGrowth(-5), 0);
    EXPECT_EQ(GrowthDlg::PositionOfGrowth(2147483647), 31);
}

TEST_F(PlantDialogsTest, AGrowthBetweenYearsOpensAtTheYearBelowWithoutRegrowingAndCancelPutsItBack)
{
    // Two and a half years has no position of its own, so the opening dialog has to choose one.
    settings->plantGrowth = 30;
    {
        GrowthDlg dialog(nullptr);
        EXPECT_EQ(dialog.GetPosition(), 13);
        EXPECT_EQ(Label(dialog), "2 years");
        // Opening already writes the rounded growth into the settings, so Cancel needs the 30
        // remembered from before that.
        EXPECT_EQ(settings->plantGrowth, 24);
        EXPECT_EQ(shell.redraws, 0) << "the plants are not regrown as the dialog opens";
        Drag(dialog, 20);
        // Position 20 is (20 - 11) * 12 = 108 months.
        EXPECT_EQ(settings->plantGrowth, 108);
        EXPECT_EQ(shell.redraws, 1) << "the plants regrow while the slider moves";
        // A scroll message that brings no new position must not regrow the plants again.
        Drag(dialog, 20);
        EXPECT_EQ(shell.redraws, 1);
        dialog.reject();
    }
    // Back to 30, the value before the dialog opened, not the 24 it was rounded to.
    EXPECT_EQ(settings->plantGrowth, 30);
    EXPECT_EQ(shell.redraws, 2) << "one more global change shows the old size";
    // Escape is Cancel.
    {
        GrowthDlg dialog(nullptr);
        Drag(dialog, 3);
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        // sendEvent delivers before it returns, so the dialog has handled Escape by the time the
        // block destroys it.
        QApplication::sendEvent(&dialog, &escape);
    }
    EXPECT_EQ(settings->plantGrowth, 30);
    // Two more than before: one for the drag to 3, one for putting 30 back.
    EXPECT_EQ(shell.redraws, 4);
}

TEST_F(PlantDialogsTest, OkWithoutAMoveRepaintsNothingAndOkAfterOneKeepsTheGrowth)
{
    // Five months is exactly position 5, so opening has nothing to round and the value must come
    // out unchanged.
    settings->plantGrowth = 5;
    {
        GrowthDlg dialog(nullptr);
        dialog.accept();
    }
    EXPECT_EQ(shell.redraws, 0);
    EXPECT_EQ(settings->plantGrowth, 5);
    {
        GrowthDlg dialog(nullptr);
        Drag(dialog, 12);
        dialog.accept();
    }
    // The one redraw is the drag's; OK adds none, since the plants already have the new size.
    EXPECT_EQ(shell.redraws, 1);
    EXPECT_EQ(settings->plantGrowth, 12);
    // Help is the growth's topic.
    GrowthDlg dialog(nullptr);
    QKeyEvent help(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
    QApplication::sendEvent(&dialog, &help);
    EXPECT_EQ(shell.helpTopics, std::vector<int>{810});
}

TEST_F(PlantDialogsTest, SearchKeepsTheEditsWithTheNamesTrimmed)
{
    PlantSearch start;
    // One zone is switched off beforehand, to show that the dialog starts from the record it is
    // given.
    start.zones[6] = false;
    PlantSearchDlg dialog(start, nullptr);
    ExpectLabelsFit(dialog);
    // A box's state is the reverse of its flag: zones[6], set to false, reads 1, while the
    // untouched zones[5] reads 0.
    EXPECT_EQ(static_cast<Checkbox*>(dialog.Control(PlantSearchDlg::kZoneIds[6]))->GetState(), 1);
    EXPECT_EQ(static_cast<Checkbox*>(dialog.Control(PlantSearchDlg::kZoneIds[5]))->GetState(), 0);
    static_cast<QLineEdit*>(dialog.Control(PlantSearchDlg::kNameId))->setText(QStringLiteral("  rose  "));
    static_cast<QLineEdit*>(dialog.Control(PlantSearchDlg::kBotanicalId))->setText(QStringLiteral("\tRosa "));
    // By the same reversal, state 1 in each box switches every category off.
    for (const int id : PlantSearchDlg::kCategoryIds)
        static_cast<Checkbox*>(dialog.Control(id))->SetState(1);
    dialog.accept();
    EXPECT_EQ(dialog.GetSearch().nameText, "rose");
    EXPECT_EQ(dialog.GetSearch().botanicalText, "Rosa");
    // The record is passed through the settings, so the checks below see what is stored and not
    // just what the dialog returned.
    settings->SetPlantSearch(dialog.GetSearch());
    const PlantSearch& stored = settings->GetPlantSearch();
    // The test never sets allCategories or allZones itself; both are expected to be false once
    // flags of their group are off.
    EXPECT_FALSE(stored.allCategories);
    for (const bool on : stored.categories)
        EXPECT_FALSE(on);
    EXPECT_FALSE(stored.allZones);
    EXPECT_FALSE(stored.zones[6]);
}

TEST_F(PlantDialogsTest, TheZoneMapsShowAtOnceAndCloseAloneStoresTheRegion)
{
    // No map belongs to region 7, so the dialog falls back to region 0. The odd value also shows
    // later whether a cancelled dialog wrote anything.
    settings->SetPlantZoneMap(7);
    {
        PlantZoneDlg dialog(nullptr);
        ExpectLabelsFit(dialog);
        EXPECT_EQ(dialog.GetRegion(), 0);
        EXPECT_EQ(dialog.GetRegionList()->currentText(), QStringLiteral("Eastern United States"));
        EXPECT_EQ(dialog.GetMap()->GetImageWidth(), 400);
        dialog.GetRegionList()->setCurrentIndex(4);
        EXPECT_EQ(dialog.GetRegionList()->currentText(), QStringLiteral("Alaska"));
        EXPECT_EQ(dialog.GetRegion(), 4);
        // The map shown is the Alaska picture, pixel for pixel, at the well's top left.
        Image32 alaska;
        std::unique_ptr<MemoryDataStream> file = files->Open("data\\ui\\plantzone_alaska.jpg", true);
        ASSERT_TRUE(file);
        // The picture is decoded here a second time, apart from the dialog, to have something to
        // compare the shown bitmap with.
        ASSERT_FALSE(GfxFailed(ImageCodec::Decode(file->GetData(), file->GetSize(), alaska, {})));
        const QImage& shown = dialog.GetMap()->GetBitmap();
        ASSERT_EQ(shown.width(), 400);
        // The mask drops the alpha byte, so only red, green and blue have to agree at this point.
        EXPECT_EQ(shown.pixel(200, 150) & 0xFFFFFFu, alaska.At(200, 150) & 0xFFFFFFu);
        EXPECT_EQ(dialog.GetMap()->ImageRect().topLeft(), QPoint(0, 0));
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(&dialog, &escape);
    }
    EXPECT_EQ(settings->GetPlantZoneMap(), 7) << "Escape keeps the stored region";
    {
        PlantZoneDlg dialog(nullptr);
        dialog.GetRegionList()->setCurrentIndex(4);
        dialog.accept();
    }
    EXPECT_EQ(settings->GetPlantZoneMap(), 4);
    // The value must have reached the store too, not just the settings object; the default of -1
    // tells a missing entry from a region.
    EXPECT_EQ(store.GetInt(Settings::kSection, "PlantZoneMap", -1), 4);
    EXPECT_EQ(PlantZoneDlg::MapFile(4), "plantzone_alaska.jpg");
    // Either side of the valid range gives an empty name instead of an index out of bounds.
    EXPECT_EQ(PlantZoneDlg::MapFile(5), "");
    EXPECT_EQ(PlantZoneDlg::MapFile(-1), "");

    // Run from the search dialog, Close stores the same way; the search's record is not touched.
    PlantSearch start;
    start.nameText = "maple";
    PlantSearchDlg search(start, nullptr);
    // Queued before the click, because the click runs the zone dialog modally and returns only
    // after it has closed.
    AnswerNextDialog([](QWidget* dialog) {
        auto* zones = static_cast<PlantZoneDlg*>(dialog);
        zones->GetRegionList()->setCurrentIndex(2);
        zones->accept();
    });
    ControlEvent click(ControlEvent::kCommand, PlantSearchDlg::kZonesButtonId, 0, 0, nullptr);
    QApplication::sendEvent(&search, &click);
    EXPECT_EQ(settings->GetPlantZoneMap(), 2);
    EXPECT_EQ(search.GetSearch().nameText, "maple");
}

TEST_F(PlantDialogsTest, AMissingMapLeavesTheWellEmpty)
{
    // The data files opened in SetUpDialog are let go first, then opened again over a scratch
    // folder that holds no maps.
    files.reset();
    services.MakeScratchFolder(folder);
    services.OpenDataFiles(files);
    PlantZoneDlg dialog(nullptr);
    EXPECT_TRUE(dialog.GetMap()->GetBitmap().isNull());
    dialog.GetRegionList()->setCurrentIndex(1);
    // The choice of a region has to work even when there is no picture to show for it.
    EXPECT_EQ(dialog.GetRegion(), 1);
}
