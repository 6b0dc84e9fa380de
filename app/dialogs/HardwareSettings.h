#pragma once

#include <cstdint>

#include "app/controls/SkinDialog.h"

class QKeyEvent;

// The hardware device's options: light coronas, gamma correction, anti-aliasing and improved texture filtering.
// Anti-aliasing is disabled and cleared when the device offers no multisampling, filtering when its anisotropy is
// below 2. OK stores the four values (the device reads them when it next sets up its states); Cancel changes
// nothing. F1 opens the program settings' help topic.
class HardwareSettings : public SkinDialog
{
public:
    static constexpr int kCoronasId = 4099;
    static constexpr int kGammaId = 4100;
    static constexpr int kAntiAliasingId = 4265;
    static constexpr int kFilteringId = 4266;
    static constexpr int kHelpTopic = 84;

    // What the device offers: a multisample type for its formats, and its largest anisotropy.
    struct Caps
    {
        bool multisample = false;
        uint32_t maxAnisotropy = 0;
        // The program's device (the software device offers neither).
        static Caps Current();
    };

    explicit HardwareSettings(QWidget* parent, const Caps& caps = Caps::Current());
    ~HardwareSettings() override;

    QWidget* Control(int id) const;
    bool GetCoronas() const { return coronas; }
    bool GetGamma() const { return gamma; }
    bool GetAntiAliasing() const { return antiAliasing; }
    bool GetFiltering() const { return filtering; }

    void accept() override;

protected:
    bool OnControlEvent(const ControlEvent& event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void ReadControls();

    bool coronas = true;
    bool gamma = true;
    bool antiAliasing = false;
    bool filtering = false;
};
