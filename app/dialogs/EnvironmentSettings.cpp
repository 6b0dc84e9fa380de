/*
 * Edits the walkthrough's time of day, wind, wildlife and sound on a working copy held in the
 * dialog's own members. The constructor loads that copy from Settings and WriteControls() shows
 * it; after that a moved slider, a clicked time or another sound goes through ReadControls(),
 * AfterTransfer() and SoundStep(), which refresh the sky, the texts and the preview. Play() and
 * StopPreview() keep preview and playingSound in step with each other. Only accept() copies the
 * members back into Settings, so reject() has nothing to undo but the preview.
 */
#include "app/dialogs/EnvironmentSettings.h"

#include <algorithm>

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>

#include "app/base/App.h"
#include "app/controls/Button.h"
#include "app/controls/ControlEvent.h"
#include "app/controls/Groupbox.h"
#include "app/controls/RadioButton.h"
#include "app/controls/Slider.h"
#include "app/controls/StaticText.h"
#include "app/controls/Thumbnail.h"
#include "app/dialogs/DialogButtons.h"
#include "app/dialogs/DialogUnits.h"
#include "app/document/Scene.h"
#include "app/document/SceneShell.h"
#include "app/document/Settings.h"
#include "core/base/ClassTable.h"
#include "core/text/PathUtils.h"
#include "core/text/TextUtils.h"
#include "engine/effects/SoundEffect.h"
#include "engine/sound/SoundSystem.h"

namespace {

constexpr int kTimeGroupId = 4230;
constexpr int kWalkthroughGroupId = 4100;
// The sound list's entries before the files.
constexpr int kNoneEntry = 0;
// Stands for the sound of the chosen time's preset, so the file it means changes with timeOfDay;
// SelectedSound() resolves it.
constexpr int kDefaultEntry = 1;
// Indexed directly by wind and wildlife, which is why both are clamped to 0..3 wherever they are
// loaded or read. A wider slider range needs more texts here.
constexpr const char* kAmounts[4] = {"None", "Low", "Medium", "High"};

} // namespace

// Fills the members first, then builds the controls, then writes the members into them and
// connects the sound list last.
EnvironmentSettings::EnvironmentSettings(QWidget* parent) : SkinDialog(parent)
{
    setWindowTitle(QStringLiteral("Environment settings"));
    setWindowIcon(QApplication::windowIcon());
    setModal(true);
    // 300 by 186 units become 450 by 302 pixels: 186 * 13 / 8 is 302.25 and the integer division
    // drops the fraction.
    setFixedSize(DialogX(300), DialogY(186));
    // Without Settings the members keep their class defaults: time 1 (Morning), volume 100, wind
    // and wildlife 2, sound entry 1.
    const Settings* settings = Settings::Get();
    if (settings) {
        timeOfDay = settings->GetTimeOfDay();
        volume = std::clamp(settings->soundVolume, 0, 100);
        wind = std::clamp(settings->GetWindAmount(), 0, 3);
        wildlife = std::clamp(settings->wildlifeAmount, 0, 3);
    }

    (new Groupbox(false, this))->Create(this, DialogRect(7, 7, 128, 150), kTimeGroupId, QStringLiteral("Time of day"));
    (new Groupbox(false, this))
        ->Create(this, DialogRect(140, 7, 153, 150), kWalkthroughGroupId,
                 QStringLiteral("Liveview Walkthrough settings"));
    // Same order as kTimeIds: the shared index is the time-of-day value itself, passed to
    // GetPreset() and SetTimeOfDay().
    const char* times[6] = {"Sunrise", "Morning", "Noon", "Afternoon", "Sunset", "Evening"};
    for (int i = 0; i < 6; ++i)
        (new RadioButton(this))
            ->Create(this, DialogRect(17, 19 + 12 * i, 60, 10), kTimeIds[i], QString::fromUtf8(times[i]), i == 0);
    auto* sky = new Thumbnail(Thumbnail::kSmall, this);
    sky->Create(this, QPoint(DialogX(17), DialogY(95)), kSkyId);

    struct SliderSpec
    {
        const char* label;
        int id;
        int textId;
        int maximum;
        int y;
    };
    // Rows start 28 units apart, with the slider 11 units below its label: the wind row at 19 has
    // its slider from 30 to 44, clear of the next row at 47.
    for (const SliderSpec& spec : {SliderSpec{"Amount of Wind:", kWindId, kWindTextId, 3, 19},
                                   SliderSpec{"Amount of Wildlife:", kWildlifeId, kWildlifeTextId, 3, 47},
                                   SliderSpec{"Sound volume:", kVolumeId, kVolumeTextId, 100, 75}}) {
        (new StaticText(true, this))->Create(this, DialogRect(150, spec.y, 74, 10), 0, QString::fromUtf8(spec.label));
        (new StaticText(true, this))->Create(this, DialogRect(240, spec.y, 45, 10), spec.textId, QString());
        auto* slider = new Slider(this);
        slider->Create(this, DialogRect(148, spec.y + 11, 140, 14), spec.id);
        slider->SetMax(spec.maximum);
    }
    (new StaticText(true, this))->Create(this, DialogRect(150, 105, 74, 10), 0, QStringLiteral("Ambient sound:"));
    // A plain QComboBox gets its object name here by hand, because Control() finds children by
    // their id written as text.
    auto* sounds = new QComboBox(this);
    sounds->setObjectName(QString::number(kSoundId));
    sounds->setGeometry(DialogRect(150, 117, 100, 12));
    if (settings) {
        const StringList& list = settings->GetAmbientSoundList();
        const std::string current = FileTitle(settings->GetAmbientSound(false));
        // The list index doubles as soundIndex, so every entry must be added, in order. If no
        // title matches the current sound, soundIndex stays at 1, the default entry; if several
        // match, the last one wins.
        for (size_t i = 0; i < list.size(); ++i) {
            const std::string title = FileTitle(list[i]);
            sounds->addItem(QString::fromStdString(title));
            if (EqualsNoCase(title, current))
                soundIndex = static_cast<int>(i);
        }
    }
    auto* play = new ::Button(false, this);
    play->Create(this, DialogRect(254, 116, 34, 14), kPlayId, QStringLiteral("Play"));
    // Shares its rectangle with Play. Only one of the two is meant to be visible at a time, and
    // Play() and StopPreview() swap them.
    auto* stop = new ::Button(false, this);
    stop->Create(this, DialogRect(254, 116, 34, 14), kStopId, QStringLiteral("Stop"));
    stop->hide();

    auto* ok = new ::Button(false, this);
    ok->Create(this, DialogRect(135, 165, 50, 14), 1, QStringLiteral("OK"));
    ok->setDefault(true);
    (new ::Button(false, this))->Create(this, DialogRect(189, 165, 50, 14), 2, QStringLiteral("Cancel"));
    (new ::Button(false, this))->Create(this, DialogRect(243, 165, 50, 14), kHelpId, QStringLiteral("Help"));

    // Must come before the connection below: adding the first item already moved the list to entry
    // 0, and a connected ReadControls() would have overwritten the members with controls not yet
    // set.
    WriteControls();
    connect(sounds, &QComboBox::currentIndexChanged, this, [this] { ReadControls(); });
}

// Covers ways of closing that pass through neither accept() nor reject(). The child controls still
// exist at this point, so StopPreview() can look them up.
EnvironmentSettings::~EnvironmentSettings()
{
    StopPreview();
}

// Searches direct children only, so a control must be parented to the dialog and not to a group
// box. Answers null for an unknown id; the callers test the result of their cast.
QWidget* EnvironmentSettings::Control(int id) const
{
    return findChild<QWidget*>(QString::number(id), Qt::FindDirectChildrenOnly);
}

bool EnvironmentSettings::HasSound() const
{
    return App::Get().GetSoundSystem().IsEnabled();
}

// Turns soundIndex into a file. It reads the current timeOfDay as well, so with the default entry
// a new time of day can give a new sound although the list did not move.
std::string EnvironmentSettings::SelectedSound() const
{
    const Settings* settings = Settings::Get();
    if (!settings)
        return "None";
    const StringList& list = settings->GetAmbientSoundList();
    // Tested before the range check, so the default entry works even when the sound list is empty.
    if (soundIndex == kDefaultEntry) {
        const std::string& sound = settings->GetPreset(timeOfDay).sound;
        return sound.empty() ? std::string("None") : std::string(Settings::kAmbientSoundFolder) + sound;
    }
    if (soundIndex < 0 || static_cast<size_t>(soundIndex) >= list.size() || soundIndex == kNoneEntry)
        return "None";
    return list[static_cast<size_t>(soundIndex)];
}

// Empty without Settings, otherwise built from the preset of the time selected in the dialog, not
// the one stored.
std::string EnvironmentSettings::SkyPicture() const
{
    const Settings* settings = Settings::Get();
    return settings ? std::string(kSkyFolder) + settings->GetPreset(timeOfDay).name + ".jpg" : std::string();
}

void EnvironmentSettings::WriteControls()
{
    for (int i = 0; i < 6; ++i)
        if (auto* radio = dynamic_cast<RadioButton*>(Control(kTimeIds[i])))
            radio->SetCheck(i == timeOfDay ? 1 : 0);
    if (auto* slider = dynamic_cast<Slider*>(Control(kVolumeId)))
        slider->SetPos(volume);
    if (auto* slider = dynamic_cast<Slider*>(Control(kWindId)))
        slider->SetPos(wind);
    if (auto* slider = dynamic_cast<Slider*>(Control(kWildlifeId)))
        slider->SetPos(wildlife);
    if (auto* sounds = dynamic_cast<QComboBox*>(Control(kSoundId))) {
        // Keeps setCurrentIndex() from emitting currentIndexChanged, which would start
        // ReadControls() in the middle of this write.
        const QSignalBlocker quiet(sounds);
        sounds->setCurrentIndex(soundIndex);
    }
    AfterTransfer();
}

// Reads all the controls whichever one changed, so the members always match the whole dialog
// before the refresh. A control that is not found leaves its member as it was.
void EnvironmentSettings::ReadControls()
{
    for (int i = 0; i < 6; ++i)
        if (auto* radio = dynamic_cast<RadioButton*>(Control(kTimeIds[i])); radio && radio->GetCheck() == 1)
            timeOfDay = i;
    if (auto* slider = dynamic_cast<Slider*>(Control(kVolumeId)))
        volume = std::clamp(slider->GetPos(), 0, 100);
    if (auto* slider = dynamic_cast<Slider*>(Control(kWindId)))
        wind = std::clamp(slider->GetPos(), 0, 3);
    if (auto* slider = dynamic_cast<Slider*>(Control(kWildlifeId)))
        wildlife = std::clamp(slider->GetPos(), 0, 3);
    // The index is -1 when nothing is selected, as in an empty list; soundIndex then keeps its
    // value.
    if (auto* sounds = dynamic_cast<QComboBox*>(Control(kSoundId)); sounds && sounds->currentIndex() >= 0)
        soundIndex = sounds->currentIndex();
    AfterTransfer();
}

// Shared end of WriteControls() and ReadControls(): shows what follows from the members and
// changes none of the chosen values.
void EnvironmentSettings::AfterTransfer()
{
    if (auto* sky = dynamic_cast<Thumbnail*>(Control(kSkyId)))
        sky->SetPicture(SkyPicture());
    if (auto* text = dynamic_cast<QLabel*>(Control(kWindTextId)))
        text->setText(QString::fromUtf8(kAmounts[wind]));
    if (auto* text = dynamic_cast<QLabel*>(Control(kWildlifeTextId)))
        text->setText(QString::fromUtf8(kAmounts[wildlife]));
    SoundStep();
}

// Brings the preview and its buttons in line with the selection. It never starts a preview from
// silence, it only ends, restarts or adjusts one that is already playing.
void EnvironmentSettings::SoundStep()
{
    if (auto* text = dynamic_cast<QLabel*>(Control(kVolumeTextId)))
        text->setText(QString::number(volume));
    const std::string sound = SelectedSound();
    const bool none = sound == "None";
    if (none)
        StopPreview();
    QWidget* play = Control(kPlayId);
    QWidget* stop = Control(kStopId);
    if (play)
        play->setEnabled(!none);
    // Without a sound system Play stays visible but disabled and Stop is hidden, overriding the
    // state set just above.
    if (!HasSound()) {
        if (play) {
            play->setEnabled(false);
            play->show();
        }
        if (stop) {
            stop->setEnabled(false);
            stop->hide();
        }
        return;
    }
    if (preview) {
        // Compares files, not list entries, so a new time of day restarts the preview if its
        // preset has another sound, while a volume change leaves it running.
        if (playingSound != sound) {
            StopPreview();
            Play();
        }
        // Tested again because Play() may have failed to create a new effect after the old one was
        // deleted.
        if (preview)
            preview->SetVolume(volume);
    }
}

// Does nothing while a preview exists, so a caller that wants another sound has to call
// StopPreview() first.
void EnvironmentSettings::Play()
{
    if (preview || !HasSound())
        return;
    const std::string sound = SelectedSound();
    if (sound == "None")
        return;
    preview = static_cast<SoundEffect*>(App::Get().CreateObject(ClassIds::SoundEffect));
    // The buttons are swapped only after this check, so a failed creation leaves Play visible.
    if (!preview)
        return;
    if (QWidget* play = Control(kPlayId))
        play->hide();
    if (QWidget* stop = Control(kStopId)) {
        stop->setEnabled(true);
        stop->show();
    }
    playingSound = sound;
    preview->Play(sound, volume, 0.0f, true);
}

// Can be called at any time, also with no preview: it then just clears the name and shows Play
// again. The effect came from App::CreateObject() and goes back through DeleteObject(); the
// pointer is nulled so that a second call cannot delete it twice.
void EnvironmentSettings::StopPreview()
{
    if (preview) {
        App::Get().DeleteObject(preview);
        preview = nullptr;
    }
    playingSound.clear();
    if (QWidget* stop = Control(kStopId))
        stop->hide();
    if (QWidget* play = Control(kPlayId))
        play->show();
}

// Answers true for events handled here. Slider scrolls and time buttons both end in
// ReadControls(); the sound list does not come this way but through its Qt signal.
bool EnvironmentSettings::OnControlEvent(const ControlEvent& event)
{
    if (event.Message() == ControlEvent::kHScroll) {
        ReadControls();
        return true;
    }
    if (event.Message() != ControlEvent::kCommand)
        return false;
    const int id = event.Id();
    if (std::find(std::begin(kTimeIds), std::end(kTimeIds), id) != std::end(kTimeIds)) {
        ReadControls();
        return true;
    }
    // Comes before the switch, which therefore sees only the ids this helper did not take.
    if (HandleDialogButton(*this, id, kHelpTopic))
        return true;
    switch (id) {
    case kPlayId:
        Play();
        return true;
    case kStopId:
        StopPreview();
        return true;
    default:
        return false;
    }
}

void EnvironmentSettings::accept()
{
    ReadControls();
    // Follows ReadControls() because that call may restart the preview with a newly selected
    // sound.
    StopPreview();
    if (Settings* settings = Settings::Get()) {
        // The sky, the environment maps and the terrain's lighting follow the one setter; a time that did not
        // change asks none of them to work again.
        if (settings->GetTimeOfDay() != timeOfDay)
            settings->SetTimeOfDay(timeOfDay);
        settings->soundVolume = volume;
        settings->SetWindAmount(wind);
        settings->wildlifeAmount = wildlife;
        // Stores the list entry itself and not SelectedSound(), so the default entry remains a
        // default that follows the time of day instead of being frozen to one file.
        const StringList& list = settings->GetAmbientSoundList();
        if (soundIndex >= 0 && static_cast<size_t>(soundIndex) < list.size())
            settings->ambientSound = list[static_cast<size_t>(soundIndex)];
    }
    if (Scene* scene = Scene::Get())
        scene->SetModified(true);
    SceneShell::Get().MarkViewportDirty();
    SkinDialog::accept();
}

void EnvironmentSettings::reject()
{
    StopPreview();
    SkinDialog::reject();
}

// F1 opens the same help topic as the Help button; other keys must go on to the base class to keep
// their usual effect.
void EnvironmentSettings::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_F1) {
        SceneShell::Get().ShowHelp(kHelpTopic);
        event->accept();
        return;
    }
    SkinDialog::keyPressEvent(event);
}
