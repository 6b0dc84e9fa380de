/*
 * Carries four device options between the stored settings and a modal dialog. The constructor
 * copies the settings into members, clears what the device cannot do and builds the boxes from the
 * result. accept takes the way back, from the boxes to the members to the settings, so a change
 * reaches the settings only through OK. Commands of the two buttons arrive in OnControlEvent.
 */
#include "app/dialogs/HardwareSettings.h"

#include <QApplication>
#include <QKeyEvent>

#include "app/controls/Button.h"
#include "app/controls/Checkbox.h"
#include "app/controls/ControlEvent.h"
#include "app/controls/Groupbox.h"
#include "app/dialogs/DialogUnits.h"
#include "app/document/SceneShell.h"
#include "app/document/Settings.h"
#include "engine/device/Device.h"
#include "engine/device/HwDevice.h"

namespace {

constexpr int kOptionsId = 4264;

// A missing control and one of another type both count as unchecked, since the cast gives null for
// either.
bool Checked(const QWidget* box)
{
    const auto* check = dynamic_cast<const Checkbox*>(box);
    return check && check->GetState() == MarkButton::kChecked;
}

} // namespace

HardwareSettings::Caps HardwareSettings::Caps::Current()
{
    Caps caps;
    // The cast fails for any other device and for none at all; caps then keeps its defaults, which
    // disable both device-dependent boxes.
    if (auto* device = dynamic_cast<HwDevice*>(CurrentDevice)) {
        caps.multisample = device->CheckMultisample(false) != 0;
        caps.maxAnisotropy = device->MaxAnisotropy;
    }
    return caps;
}

HardwareSettings::HardwareSettings(QWidget* parent, const Caps& caps) : SkinDialog(parent)
{
    setWindowTitle(QStringLiteral("Hardware Settings"));
    setWindowIcon(QApplication::windowIcon());
    setModal(true);
    setFixedSize(DialogX(205), DialogY(108));
    // Without settings the members keep their initial values: coronas and gamma on, the other two
    // off.
    if (const Settings* settings = Settings::Get()) {
        coronas = settings->IsCoronas();
        gamma = settings->IsGamma();
        antiAliasing = settings->IsAntiAliasing();
        filtering = settings->IsAnisotropicFiltering();
    }

    (new Groupbox(false, this))->Create(this, DialogRect(7, 7, 191, 72), kOptionsId, QStringLiteral("Options"));
    struct Spec
    {
        int id;
        const char* text;
        int y;
        bool value;
        bool usable;
    };
    const bool canSample = caps.multisample;
    // An anisotropy of 1 is ordinary filtering, so 2 is the least that improves anything.
    const bool canFilter = caps.maxAnisotropy >= 2;
    // Cleared before the boxes are made: a disabled box then shows unchecked, and OK stores the
    // option as off.
    if (!canSample)
        antiAliasing = false;
    if (!canFilter)
        filtering = false;
    for (const Spec& spec :
         {Spec{kCoronasId, "Light coronas", 19, coronas, true}, Spec{kGammaId, "Gamma correction", 33, gamma, true},
          Spec{kAntiAliasingId, "Anti-aliasing (if supported)", 47, antiAliasing, canSample},
          Spec{kFilteringId, "Improved texture filtering (if supported)", 61, filtering, canFilter}}) {
        auto* box = new Checkbox(this);
        box->Create(this, DialogRect(17, spec.y, 170, 10), spec.id, QString::fromUtf8(spec.text));
        box->SetState(spec.value ? MarkButton::kChecked : MarkButton::kUnchecked);
        box->setEnabled(spec.usable);
    }
    auto* ok = new ::Button(false, this);
    ok->Create(this, DialogRect(94, 87, 50, 14), 1, QStringLiteral("OK"));
    ok->setDefault(true);
    (new ::Button(false, this))->Create(this, DialogRect(148, 87, 50, 14), 2, QStringLiteral("Cancel"));
}

HardwareSettings::~HardwareSettings() = default;

QWidget* HardwareSettings::Control(int id) const
{
    return findChild<QWidget*>(QString::number(id), Qt::FindDirectChildrenOnly);
}

void HardwareSettings::ReadControls()
{
    coronas = Checked(Control(kCoronasId));
    gamma = Checked(Control(kGammaId));
    antiAliasing = Checked(Control(kAntiAliasingId));
    filtering = Checked(Control(kFilteringId));
}

void HardwareSettings::accept()
{
    // The boxes are read first, so the getters and the stored settings agree afterwards.
    ReadControls();
    if (Settings* settings = Settings::Get()) {
        settings->SetCoronas(coronas);
        settings->SetGamma(gamma);
        settings->SetAntiAliasing(antiAliasing);
        settings->SetAnisotropicFiltering(filtering);
    }
    SkinDialog::accept();
}

bool HardwareSettings::OnControlEvent(const ControlEvent& event)
{
    // 1 and 2 are the ids given to OK and Cancel above. A command from a checkbox returns false,
    // as its state is not needed before OK.
    if (event.Message() != ControlEvent::kCommand)
        return false;
    if (event.Id() == 1)
        accept();
    else if (event.Id() == 2)
        reject();
    else
        return false;
    return true;
}

void HardwareSettings::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_F1) {
        SceneShell::Get().ShowHelp(kHelpTopic);
        event->accept();
        return;
    }
    SkinDialog::keyPressEvent(event);
}
