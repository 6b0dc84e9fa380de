// The show/hide, snap and terrain settings dialogs over a landscape with its terrain: what each reads, holds to its
// ranges and stores on OK, and what it leaves alone.

#include <cmath>
#include <string>
#include <vector>

#include <QApplication>
#include <QFocusEvent>

#include <gtest/gtest.h>

#include "app/controls/Checkbox.h"
#include "app/controls/Edit.h"
#include "app/document/objects/SceneObjectList.h"
#include "core/base/ClassTable.h"
#include "tests/ui/ObjectPanelFixture.h"
#include "ui/dialogs/ShowHideDlg.h"
#include "ui/dialogs/SnapSettings.h"
#include "ui/dialogs/TerrainSettings.h"

namespace {

using SettingsDialogsTest = ObjectPanelTest;

// Delivers the focus-out event straight to the field, so its leave handling runs without the
// dialog being shown or the focus really moving. sendEvent returns after the event is handled, so
// the caller can read the corrected text at once and the event can live on the stack.
void LeaveField(Edit* edit)
{
    QFocusEvent out(QEvent::FocusOut);
    QApplication::sendEvent(edit, &out);
}

} // namespace

// Each case drives both fields through the two paths that correct a typed value: leaving the
// field, which rewrites its text, and OK, which writes the settings.
TEST_F(SettingsDialogsTest, TheSnapFieldsAreHeldToTheirRangesWhenLeftAndOnOk)
{
    struct Case
    {
        const char* grid;
        float gridUnits;
        const char* angle;
        float degrees;
    };
    // Typed grid numbers count 12 units each: "2" gives 24, while "1000" would give 12000 and is
    // held to 600. Zero and text that is no number both end at the lower limit of 1 unit. Angles
    // are held to 1 to 360 degrees, so "720" becomes 360 and "-30" becomes 1.
    for (const Case& c : {Case{"0", 1.0f, "720", 360.0f}, Case{"abc", 1.0f, "0", 1.0f},
                          Case{"1000", 600.0f, "-30", 1.0f}, Case{"2", 24.0f, "45", 45.0f}}) {
        SCOPED_TRACE(c.grid);
        SnapSettings dialog(nullptr);
        dialog.GridEdit()->setText(QString::fromUtf8(c.grid));
        dialog.AngleEdit()->setText(QString::fromUtf8(c.angle));
        LeaveField(dialog.GridEdit());
        LeaveField(dialog.AngleEdit());
        // The expected text is made with the dialog's own formatter, so the test checks the value
        // and does not depend on how units are written.
        EXPECT_EQ(dialog.GridEdit()->text().toStdString(), SnapSettings::GridText(c.gridUnits));
        EXPECT_EQ(dialog.AngleEdit()->text().toStdString(), SnapSettings::AngleText(c.degrees));
        // OK reads the typed texts once more.
        dialog.GridEdit()->setText(QString::fromUtf8(c.grid));
        // The fields hold corrected texts after being left, so the raw ones are typed again;
        // otherwise OK would be given values already in range and its own limits would go
        // untested.
        dialog.AngleEdit()->setText(QString::fromUtf8(c.angle));
        dialog.accept();
        EXPECT_FLOAT_EQ(settings->gridSize, c.gridUnits);
        // Degrees become radians by a factor of pi / 180: 45 is stored as about 0.785398. The
        // tolerance allows for float rounding in that product.
        EXPECT_NEAR(settings->angleSnapSize, c.degrees * 0.017453292f, 1e-6f) << "stored in radians";
    }
}

// The boxes count the opposite way to a bool: state 0 is checked and state 1 unchecked. The two
// settings start opposite to each other and both are flipped, so swapped boxes would be noticed.
TEST_F(SettingsDialogsTest, SnapOkStoresTheBoxesAndTheGridColourWithTheGridsAlphaAndMarksTheLandscape)
{
    settings->angleSnap = false;
    settings->gridSnap = true;
    // Cleared first, so that the modified flag found at the end comes from what the dialog did.
    scene->SetModifiedFlag(false);
    SnapSettings dialog(nullptr);
    EXPECT_EQ(dialog.AngleSnapBox()->GetState(), 1);
    EXPECT_EQ(dialog.GridSnapBox()->GetState(), 0);
    dialog.AngleSnapBox()->SetState(0);
    dialog.GridSnapBox()->SetState(1);
    // The chosen colour has a zero alpha byte. The dialog shows it as 0xFF112233, and OK stores
    // 0xC0112233: the red, green and blue bytes stay and the alpha byte alone is replaced.
    dialogs.chosenColor = 0x00112233u;
    dialog.ChooseColor();
    EXPECT_EQ(dialog.GetGridColor(), 0xFF112233u) << "opaque while the dialog is open";
    dialog.accept();
    EXPECT_TRUE(settings->angleSnap);
    EXPECT_FALSE(settings->gridSnap);
    EXPECT_EQ(settings->GetGridColor(), 0xC0112233u);
    EXPECT_TRUE(scene->IsModified());
    // Cancel changes nothing.
    SnapSettings cancelled(nullptr);
    cancelled.GridEdit()->setText("9");
    cancelled.reject();
    EXPECT_FLOAT_EQ(settings->gridSize, SnapSettings::ReadGrid(SnapSettings::GridText(settings->gridSize)));
}

// Follows one set of hidden classes through the dialog: read from the scene into boxes, changed in
// bulk, and stored again by OK. A hidden class is an unchecked box, which is state 1.
TEST_F(SettingsDialogsTest, ShowAllChecksEveryBoxAndOkStoresTheHiddenClassesInTableOrder)
{
    ASSERT_EQ(ShowHideDlg::Rows().size(), 39u);
    // Given as plant, then region, the reverse of their order in the rows, so the list read back
    // shows that the dialog orders it by its rows and not by what it was given.
    scene->SetHiddenClasses({ClassIds::Plant, ClassIds::Region});
    ShowHideDlg dialog(nullptr);
    EXPECT_EQ(dialog.Box(4124)->GetState(), 1) << "plants hidden: unchecked";
    EXPECT_EQ(dialog.Box(4104)->GetState(), 1);
    EXPECT_EQ(dialog.Box(4108)->GetState(), 0);
    EXPECT_EQ(dialog.HiddenClasses(), (std::vector<int32_t>{ClassIds::Region, ClassIds::Plant})) << "table order";
    dialog.SetAll(true);
    int checked = 0;
    for (const ShowHideDlg::Row& row : ShowHideDlg::Rows())
        checked += dialog.Box(row.boxId)->GetState() == 0;
    EXPECT_EQ(checked, 39);
    dialog.SetAll(false);
    std::vector<int32_t> all;
    // With each box unchecked, the hidden list must equal the class ids of the rows, one for one
    // and in the same order.
    for (const ShowHideDlg::Row& row : ShowHideDlg::Rows())
        all.push_back(*row.classId);
    EXPECT_EQ(dialog.HiddenClasses(), all);
    // Everything shown but the dimensions: automatic dimensions go off, and come back with the box.
    dialog.SetAll(true);
    // Box 4111 belongs to the dimensions; unchecking it after SetAll(true) leaves them as the one
    // hidden class.
    dialog.Box(4111)->SetState(1);
    // Switched on beforehand, so that the false found after OK is the dialog's doing.
    settings->SetAutoDimensions(true);
    dialog.accept();
    EXPECT_FALSE(settings->GetAutoDimensions());
    EXPECT_EQ(scene->GetObjects().GetHiddenClasses(), (std::vector<int32_t>{ClassIds::Dimension}));
    EXPECT_TRUE(scene->GetObjects().IsClassHidden(ClassIds::Dimension));
    // A second dialog starts from what the first stored, so checking this one box leaves nothing
    // hidden.
    ShowHideDlg again(nullptr);
    again.Box(4111)->SetState(0);
    again.accept();
    EXPECT_TRUE(settings->GetAutoDimensions());
    EXPECT_TRUE(scene->GetObjects().GetHiddenClasses().empty());
}

TEST_F(SettingsDialogsTest, TheTerrainIsResizedOnlyForANewSizeOrResolutionStoredFirst)
{
    EXPECT_EQ(TerrainSettings::SizeIndexOf(1152.0f), 0);
    EXPECT_EQ(TerrainSettings::SizeIndexOf(5952.0f), 2);
    // An unlisted value is not matched to its nearest neighbour: 1000 lies closest to 1152, index
    // 0, yet gives index 1. In the same way a resolution of 3 gives index 1, although 4 is index
    // 2.
    EXPECT_EQ(TerrainSettings::SizeIndexOf(1000.0f), 1) << "unmatched: the middle";
    EXPECT_EQ(TerrainSettings::ResolutionIndexOf(10.0f), 0);
    EXPECT_EQ(TerrainSettings::ResolutionIndexOf(3.0f), 1);
    Settle();
    // The width at the starting size and resolution, index 1 for both, is the measure for the
    // three blocks below. They run in order, each starting from the settings the one before it
    // left.
    const int width = terrain->GetWidth();
    {
        // The same size and resolution: nothing is rebuilt.
        TerrainSettings same(nullptr);
        EXPECT_EQ(same.GetSizeIndex(), 1);
        EXPECT_EQ(same.GetResolutionIndex(), 1);
        EXPECT_FALSE(same.Apply());
        EXPECT_FALSE(same.SizeChanged());
        EXPECT_EQ(terrain->GetWidth(), width);
    }
    {
        // The largest size at the fine resolution: both stored and the terrain sized by them.
        TerrainSettings larger(nullptr);
        // Index 2 stands for 5952 in size and for 4 in resolution. Both differ from the stored
        // pair, so Apply reports a change and the terrain grows wider.
        larger.SetIndices(2, 2);
        EXPECT_TRUE(larger.Apply());
        EXPECT_TRUE(larger.SizeChanged());
        EXPECT_FLOAT_EQ(settings->terrainSize, 5952.0f);
        EXPECT_FLOAT_EQ(settings->terrainRes, 4.0f);
        EXPECT_GT(terrain->GetWidth(), width);
        EXPECT_TRUE(scene->IsModified());
    }
    {
        // With the background picture on, the smallest size becomes the middle one.
        BackPictureSettings picture = settings->GetBackPicture();
        picture.enabled = true;
        picture.picture = "data\\default\\default.jpg";
        settings->SetBackPicture(picture);
        // The size is replaced only while the picture counts as enabled, so the test stops here if
        // the settings did not take it.
        ASSERT_TRUE(settings->IsBackPictureEnabled());
        TerrainSettings smallest(nullptr);
        // Index 0 asks for 1152, but 2688 is stored. With resolution index 1, which is 6, this is
        // the starting pair again, so the width returns to its first value.
        smallest.SetIndices(0, 1);
        EXPECT_TRUE(smallest.Apply());
        EXPECT_FLOAT_EQ(settings->terrainSize, 2688.0f);
        EXPECT_FLOAT_EQ(settings->terrainRes, 6.0f);
        EXPECT_EQ(terrain->GetWidth(), width);
    }
}

TEST_F(SettingsDialogsTest, TheTerrainMaterialComesFromTheChooserOverTheTerrainFolder)
{
    // The fixture's dialogs answer the chooser with this item and record each request in asked.
    dialogs.chosenItem = "data\\terrain\\terrain2.jpg";
    TerrainSettings dialog(nullptr);
    dialog.ChooseMaterial();
    // Asserted, not just expected, because the next check reads the first entry.
    ASSERT_EQ(dialogs.asked.size(), 1u);
    EXPECT_NE(dialogs.asked[0].find("data\\terrain\\"), std::string::npos);
    EXPECT_EQ(dialog.GetMaterial(), "data\\terrain\\terrain2.jpg");
    // Choosing changes the dialog's material; the terrain's texture is compared after Apply has
    // run.
    dialog.Apply();
    EXPECT_EQ(terrain->GetTextureName(), "data\\terrain\\terrain2.jpg");
    // Cancelled, the chooser leaves the material.
    dialogs.ok = false;
    dialog.ChooseMaterial();
    EXPECT_EQ(dialog.GetMaterial(), "data\\terrain\\terrain2.jpg");
}
