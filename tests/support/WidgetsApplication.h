#pragma once

#include <QApplication>

#include "support/GuiApplication.h"

// The Qt Widgets form of GuiApplication::Start, for test programs that link Qt Widgets: the one
// application of the suite is a QApplication. Stop and BRELLOW_REQUIRE_GUI are GuiApplication's.
namespace WidgetsApplication {
inline void Start(const char* programName)
{
    GuiApplication::Start(programName,
                          [](int& argc, char** argv) -> QGuiApplication* { return new QApplication(argc, argv); });
}
} // namespace WidgetsApplication
