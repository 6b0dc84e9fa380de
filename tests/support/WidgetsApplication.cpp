/*
 * Starts the shared GUI application through a factory that makes a QApplication, which widgets
 * need, and sets its font in the same step.
 */
#include "support/WidgetsApplication.h"

#include <cstdlib>

#include <QApplication>
#include <QFont>

#include "support/GuiApplication.h"

namespace WidgetsApplication {

void Start(const char* programName)
{
    // As the program: no scaling of its fixed pixel layouts.
    ::setenv("QT_ENABLE_HIGHDPI_SCALING", "0", 1);
    GuiApplication::SetFactory([](int& argc, char** argv) -> QGuiApplication* {
        auto* app = new QApplication(argc, argv);
        QFont font("DejaVu Sans");
        font.setPixelSize(11);
        QApplication::setFont(font);
        return app;
    });
    GuiApplication::Start(programName);
    // The factory is taken back once the application is made, so it serves this start only.
    GuiApplication::SetFactory(nullptr);
}

void Stop()
{
    GuiApplication::Stop();
}

} // namespace WidgetsApplication
