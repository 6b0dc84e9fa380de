#include "app/shell/AppLightmapHost.h"

#include <QApplication>

#include "app/dialogs/ProgressDlg.h"

namespace {

// The bake's progress in the progress dialog.
class DialogProgress : public LightmapProgress
{
public:
    DialogProgress(const std::string& caption, bool* cancelFlag) { dialog.Create(caption, cancelFlag); }

    void SetRange(int32_t range) override { dialog.SetRange(range); }
    void SetPos(int32_t position) override { dialog.SetPos(position); }

private:
    ProgressDlg dialog;
};

} // namespace

std::unique_ptr<LightmapProgress> AppLightmapHost::MakeProgressDisplay(const std::string& caption, bool* cancel)
{
    // Without the widgets' application (a program without windows) there is nothing to show it in.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return SceneLightmapHost::MakeProgressDisplay(caption, cancel);
    return std::make_unique<DialogProgress>(caption, cancel);
}
