// The program and hardware settings: the auto-save minutes clamped when the field is left, the colour scheme
// applied at once and restored by Cancel, the acceleration check on a device that fell back or was forced to
// software, the enabling of the hardware options, the unit switch, and the hardware options the device lacks.

#include "app/dialogs/ProgramSettings.h"

#include <string>
#include <vector>

#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>

#include <gtest/gtest.h>

#include "app/base/App.h"
#include "app/controls/Checkbox.h"
#include "app/controls/RadioButton.h"
#include "app/controls/UISkin.h"
#include "app/dialogs/HardwareSettings.h"
#include "app/document/Scene.h"
#include "app/document/Settings.h"
#include "platform/resources/StringTable.h"
#include "platform/settings/MemorySettingsStore.h"
#include "tests/app/dialogs/DialogFixture.h"
#include "tests/app/base/AnsweringMessageBoxes.h"

namespace {

// Clicks a check box or radio button as the user does (its command reaches the dialog at once).
void Click(QWidget* control)
{
    // A fatal assertion in a helper leaves only the helper: a missing control fails the test here,
    // before the null pointer is used, and the test body then runs on.
    ASSERT_NE(control, nullptr);
    static_cast<QAbstractButton*>(control)->click();
    // The click may leave its command in the event queue; emptying the queue lets the caller read
    // the dialog's state right after this call.
    QCoreApplication::sendPostedEvents();
}

// The cast is unchecked and there is no null test, so this is for existing check boxes only; the
// unit buttons are read through RadioButton::GetCheck.
bool IsChecked(QWidget* control)
{
    return static_cast<Checkbox*>(control)->GetState() == MarkButton::kChecked;
}

// A dialog whose hardware options are counted rather than run.
class CountingProgramSettings : public ProgramSettings
{
public:
    using ProgramSettings::ProgramSettings;
    int hardwareRuns = 0;

protected:
    // Counting in place of the base's run tells a click that reached the dialog from one that a
    // disabled button ignored.
    void RunHardwareSettings() override { ++hardwareRuns; }
};

class ProgramSettingsTest : public DialogFixture<>
{
protected:
    void SetUpDialog() override
    {
        // The settings are made over the same store that is installed, so a test can read in store
        // what a dialog's OK wrote.
        services.InstallSettingsStore(store);
        services.MakeSettings(settings, store);
        skin = std::make_unique<UISkin>();
    }
    void TearDown() override
    {
        // The skin goes first, while what the base fixture set up still stands.
        skin.reset();
        SceneFixture::TearDown();
    }

    ProgramSettings::DeviceFacts Hardware() const
    {
        ProgramSettings::DeviceFacts facts;
        facts.software = false;
        facts.adapter = "Test adapter 3000";
        return facts;
    }

    // The message boxes shown: their texts and types; each answered OK.
    struct Boxes
    {
        std::vector<std::string> texts;
        std::vector<uint32_t> types;
        // Entry i of texts and of types belongs to the same box. The callback captures this, so a
        // Boxes object must stay where it was made: a copy's callback would go on writing to the
        // first object.
        AnsweringMessageBoxes host{[this](const std::string& text, uint32_t type, QWidget*) {
            texts.push_back(text);
            types.push_back(type);
            return App::kIdOk;
        }};
        // Declared last and so destroyed first: the host is no longer installed when it is
        // destroyed itself.
        ScopedInstall<MessageBoxHost> install{&host};
    };

    // Declared before settings so that it outlives them, as members are destroyed in reverse
    // order.
    MemorySettingsStore store;
    std::unique_ptr<Settings> settings;
    std::unique_ptr<UISkin> skin;
};

TEST_F(ProgramSettingsTest, MinutesAreClampedWhenTheFieldIsLeft)
{
    // With auto-save off the minutes field is disabled, so it is switched on before the dialog is
    // built.
    settings->SetAutoSaveEnabled(true);
    ProgramSettings dialog(nullptr, Hardware());
    auto* edit = static_cast<QLineEdit*>(dialog.Control(ProgramSettings::kMinutesId));
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->text(), "10");
    // The text counts as a leading whole number held within 1 to 60. "12x" gives 12 and "1e9"
    // gives 1, because reading stops at the letter; "abc" and the empty text have no number and
    // end at 1; the twenty-digit number ends at the upper limit instead of wrapping round.
    const std::pair<const char*, const char*> cases[] = {{"0", "1"},    {"99", "60"}, {"-5", "1"},
                                                         {"abc", "1"},  {"", "1"},    {"37", "37"},
                                                         {"12x", "12"}, {"1e9", "1"}, {"99999999999999999999", "60"}};
    for (const auto& [typed, shown] : cases) {
        edit->setText(QString::fromUtf8(typed));
        dialog.LeaveField(ProgramSettings::kMinutesId);
        EXPECT_EQ(edit->text(), QString::fromUtf8(shown)) << typed;
    }
    // LeaveField is not called this time: accept has to take the text from the field by itself.
    edit->setText("45");
    dialog.accept();
    EXPECT_FLOAT_EQ(settings->GetAutoSaveFreq(), 45.0f);
    EXPECT_EQ(store.GetInt(Settings::kSection, "AutoSaveFreq", 0), 45);
}

TEST_F(ProgramSettingsTest, TheSchemeAppliesAtOnceCancelRestoresItOkKeepsIt)
{
    ASSERT_EQ(settings->GetUIColorScheme(), 5);
    const uint32_t metalTile = skin->GetBackgroundId();
    // Cancel has to come first: it puts scheme 5 back, so the second round starts from 5 as well.
    // After an OK the next dialog would open at 7 and the index check would fail.
    for (const bool ok : {false, true}) {
        ProgramSettings dialog(nullptr, Hardware());
        auto* combo = static_cast<QComboBox*>(dialog.Control(ProgramSettings::kSchemeId));
        ASSERT_NE(combo, nullptr);
        // An index in the list is also the scheme's number, which is why the same 7 serves for the
        // item, the setting and the resource lookup below.
        ASSERT_EQ(combo->count(), 8);
        EXPECT_EQ(combo->itemText(7), "Teak");
        EXPECT_EQ(combo->itemText(0), "Blue");
        EXPECT_EQ(combo->currentIndex(), 5);
        combo->setCurrentIndex(7);
        EXPECT_EQ(settings->GetUIColorScheme(), 7);
        uint32_t teakTile = 0;
        GetColorSchemeResources(7, &teakTile, nullptr);
        EXPECT_EQ(skin->GetBackgroundId(), teakTile) << "the frame and the dialog are recoloured at once";
        if (ok)
            dialog.accept();
        else
            dialog.reject();
        EXPECT_EQ(settings->GetUIColorScheme(), ok ? 7 : 5);
        EXPECT_EQ(skin->GetBackgroundId(), ok ? teakTile : metalTile);
    }
}

TEST_F(ProgramSettingsTest, HardwareOptionsNeedAccelerationOnAHardwareDevice)
{
    struct Case
    {
        bool software;
        bool allowed;
        bool accelerationChecked;
        bool hardwareEnabled;
    };
    // The box shows what is in force, not the stored permission: in the last row acceleration is
    // allowed, yet the software device leaves the box clear. The hardware button is enabled only
    // in the first row, where the device is a hardware one and acceleration is allowed.
    const Case cases[] = {{false, true, true, true}, {false, false, false, false}, {true, true, false, false}};
    for (const Case& c : cases) {
        settings->SetHWAccelAllowed(c.allowed);
        ProgramSettings::DeviceFacts facts = Hardware();
        facts.software = c.software;
        CountingProgramSettings dialog(nullptr, facts);
        EXPECT_EQ(IsChecked(dialog.Control(ProgramSettings::kAccelerationId)), c.accelerationChecked);
        EXPECT_EQ(dialog.Control(ProgramSettings::kHardwareId)->isEnabled(), c.hardwareEnabled);
        const QString adapter = static_cast<QLabel*>(dialog.Control(ProgramSettings::kAdapterId))->text();
        // The facts carry the adapter's name in the software case too, so it is the dialog that
        // must show something else there.
        EXPECT_EQ(adapter.startsWith("Test adapter"), !c.software);
        // QAbstractButton::click does nothing on a disabled button, so the count stays 0 in those
        // cases.
        static_cast<QAbstractButton*>(dialog.Control(ProgramSettings::kHardwareId))->click();
        QCoreApplication::sendPostedEvents();
        EXPECT_EQ(dialog.hardwareRuns, c.hardwareEnabled ? 1 : 0);
    }
}

TEST_F(ProgramSettingsTest, CheckingAccelerationOnASoftwareDevice)
{
    struct Case
    {
        bool forced;
        int message;
        uint32_t type;
        bool staysChecked;
    };
    // When the program fell back to software by itself, checking the box shows message 3513 and
    // the box clears again. When software was forced, message 3514 appears and the check stays, as
    // a choice that OK can store.
    const Case cases[] = {{false, 3513, 0u, false}, {true, 3514, 0x40u, true}};
    for (const Case& c : cases) {
        // Made anew for each case, so the count of one box below covers this case's click alone.
        Boxes boxes;
        settings->SetHWAccelAllowed(!c.forced);
        ProgramSettings::DeviceFacts facts;
        facts.software = true;
        facts.softwareForced = c.forced;
        ProgramSettings dialog(nullptr, facts);
        QWidget* box = dialog.Control(ProgramSettings::kAccelerationId);
        // The box starts clear in both cases; in the first the setting does allow acceleration, so
        // the device alone decides it.
        ASSERT_FALSE(IsChecked(box));
        Click(box);
        ASSERT_EQ(boxes.texts.size(), 1u);
        EXPECT_EQ(boxes.texts[0], LoadString(c.message));
        EXPECT_EQ(boxes.types[0], c.type);
        EXPECT_EQ(IsChecked(box), c.staysChecked);
        EXPECT_EQ(dialog.GetAcceleration(), c.staysChecked);
        EXPECT_FALSE(dialog.Control(ProgramSettings::kHardwareId)->isEnabled()) << "still the software device";
    }
}

TEST_F(ProgramSettingsTest, AutoSaveEnablesItsFieldAndOkStoresTheValues)
{
    ProgramSettings dialog(nullptr, Hardware());
    EXPECT_FALSE(dialog.Control(ProgramSettings::kMinutesId)->isEnabled());
    EXPECT_FALSE(dialog.Control(ProgramSettings::kEveryId)->isEnabled());
    Click(dialog.Control(ProgramSettings::kAutoSaveId));
    EXPECT_TRUE(dialog.Control(ProgramSettings::kMinutesId)->isEnabled());
    EXPECT_TRUE(dialog.Control(ProgramSettings::kMinutesLabelId)->isEnabled());
    // Highlighting and acceleration are on by default, so one click turns each of them off.
    Click(dialog.Control(ProgramSettings::kHighlightId));
    Click(dialog.Control(ProgramSettings::kAccelerationId));
    dialog.accept();
    EXPECT_TRUE(settings->IsAutoSaveEnabled());
    EXPECT_FALSE(settings->IsHighlighting());
    EXPECT_FALSE(settings->IsHWAccelAllowed());
    // The fallback 7 is a value the dialog does not store for a switch, so a missing key cannot
    // pass for a stored 0.
    EXPECT_EQ(store.GetInt(Settings::kSection, "Highlighting", 7), 0);
}

// The program chose the software device itself (its probe refused the hardware one), so the acceleration box
// shows off: an OK that changes nothing, or only something else, stores no "HWAccelAllowed" 0, and later starts
// still probe. Each control the user changes stores its own value and nothing else.
TEST_F(ProgramSettingsTest, OkStoresOnlyWhatTheUserChanged)
{
    ProgramSettings::DeviceFacts chosen;
    chosen.software = true;
    struct Case
    {
        const char* what;
        int control;
        const char* key;
    };
    const Case cases[] = {
        {"nothing", 0, nullptr},
        {"auto save", ProgramSettings::kAutoSaveId, "AutoSaveEnabled"},
        {"highlighting", ProgramSettings::kHighlightId, "Highlighting"},
        {"metric", ProgramSettings::kMetricId, "Metric"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The settings are made again after the store is emptied, so each case starts from the
        // defaults and no key from the case before is left over.
        store.Clear();
        settings.reset();
        services.MakeSettings(settings, store);
        ProgramSettings dialog(nullptr, chosen);
        ASSERT_FALSE(IsChecked(dialog.Control(ProgramSettings::kAccelerationId)));
        if (c.control != 0)
            Click(dialog.Control(c.control));
        dialog.accept();
        EXPECT_EQ(store.GetInt(Settings::kSection, "HWAccelAllowed", 7), 7) << "the program's choice is not stored";
        EXPECT_TRUE(settings->IsHWAccelAllowed());
        // AutoSaveFreq is no case's key, so it must stay absent even when auto-save is switched
        // on: the minutes were not edited.
        for (const char* key : {"AutoSaveEnabled", "AutoSaveFreq", "Highlighting", "Metric"}) {
            // The null key of the first case is tested before std::string is built from it, since
            // a string made from a null pointer is undefined behaviour.
            const bool changed = c.key && std::string(c.key) == key;
            EXPECT_EQ(store.GetInt(Settings::kSection, key, 7) != 7, changed) << key;
        }
    }
}

TEST_F(ProgramSettingsTest, SwitchingTheUnitMarksTheLandscapeChanged)
{
    ASSERT_FALSE(settings->IsMetric());
    {
        // OK without a change of unit leaves the landscape alone.
        ProgramSettings dialog(nullptr, Hardware());
        dialog.accept();
        EXPECT_FALSE(scene->IsModified());
    }
    // A second dialog, because the first was already closed by its OK; the landscape is still
    // unmodified at this point.
    ProgramSettings dialog(nullptr, Hardware());
    EXPECT_EQ(static_cast<RadioButton*>(dialog.Control(ProgramSettings::kEnglishId))->GetCheck(), 1);
    Click(dialog.Control(ProgramSettings::kMetricId));
    EXPECT_FALSE(settings->IsMetric()) << "nothing before OK";
    dialog.accept();
    EXPECT_TRUE(settings->IsMetric());
    EXPECT_TRUE(scene->IsModified());
    EXPECT_TRUE(scene->IsChanged());
}

TEST_F(ProgramSettingsTest, CancelLeavesTheOtherSettingsUntouched)
{
    ProgramSettings dialog(nullptr, Hardware());
    Click(dialog.Control(ProgramSettings::kAutoSaveId));
    Click(dialog.Control(ProgramSettings::kMetricId));
    // Both clicked controls hold their new state only in the dialog, so reject has nothing to undo
    // for them, unlike the colour scheme, which is applied while the dialog is open.
    dialog.reject();
    EXPECT_FALSE(settings->IsAutoSaveEnabled());
    EXPECT_FALSE(settings->IsMetric());
    EXPECT_FALSE(scene->IsModified());
}

TEST_F(ProgramSettingsTest, HardwareOptionsTheDeviceLacksAreDisabledAndCleared)
{
    // Both options are stored as on, so a clear box below can only come from what the device
    // lacks.
    settings->SetAntiAliasing(true);
    settings->SetAnisotropicFiltering(true);
    struct Case
    {
        bool multisample;
        uint32_t anisotropy;
        bool aa;
        bool filtering;
    };
    // Filtering needs an anisotropy of at least 2: a device reporting 1 counts as lacking it.
    // Antialiasing follows the multisample flag alone, so each option is tested with the other one
    // present.
    const Case cases[] = {{false, 16, false, true}, {true, 1, true, false}, {true, 2, true, true}};
    for (const Case& c : cases) {
        HardwareSettings dialog(nullptr, HardwareSettings::Caps{c.multisample, c.anisotropy});
        EXPECT_EQ(dialog.Control(HardwareSettings::kAntiAliasingId)->isEnabled(), c.aa);
        EXPECT_EQ(IsChecked(dialog.Control(HardwareSettings::kAntiAliasingId)), c.aa);
        EXPECT_EQ(dialog.Control(HardwareSettings::kFilteringId)->isEnabled(), c.filtering);
        EXPECT_EQ(IsChecked(dialog.Control(HardwareSettings::kFilteringId)), c.filtering);
        dialog.reject();
        EXPECT_TRUE(settings->IsAntiAliasing()) << "Cancel changes nothing";
    }
    // With neither capability both boxes are cleared on opening, and OK stores them as off
    // although the user touched only the coronas. An anisotropy of 0 is handled like 1.
    HardwareSettings dialog(nullptr, HardwareSettings::Caps{false, 0});
    Click(dialog.Control(HardwareSettings::kCoronasId));
    dialog.accept();
    EXPECT_FALSE(settings->IsCoronas());
    EXPECT_TRUE(settings->IsGamma());
    EXPECT_FALSE(settings->IsAntiAliasing());
    EXPECT_FALSE(settings->IsAnisotropicFiltering());
    EXPECT_EQ(store.GetInt(Settings::kSection, "Coronas", 7), 0);
    EXPECT_EQ(store.GetInt(Settings::kSection, "AntiAliasing", 7), 0);
}

} // namespace
