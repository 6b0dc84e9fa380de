#pragma once

// The one Qt Widgets application of a test suite that needs widgets (the views, the shell): made and ended as
// GuiApplication makes its GUI application (Start in SetUpTestSuite, Stop in TearDownTestSuite, and
// BRELLOW_REQUIRE_GUI() in SetUp), with the program's pixel and font rules: one logical pixel a device pixel
// and the interface font DejaVu Sans at 11 pixels.
namespace WidgetsApplication {
void Start(const char* programName);
void Stop();
} // namespace WidgetsApplication
