#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include <QPoint>
#include <QRect>

#include <gtest/gtest.h>

#include "support/PrivateDisplay.h"
#include "support/ProgramFixture.h"

// The program run on each device (the parameter: "software" or "hardware") for the tests that drive its wizards: it
// needs a display and PIL to judge the screen shots, and shares the steps of a user's way through a wizard.
class WizardProgramFixture : public ProgramFixture, public testing::WithParamInterface<const char*>
{
public:
    static void SetUpTestSuite();
    static void TearDownTestSuite();

protected:
    // folderStem: the scratch folder's name's start.
    explicit WizardProgramFixture(std::string folderStem);

    void SetUp() override;

    bool Hardware() const;
    // Starts the program on the test's device.
    std::unique_ptr<ChildProcess> StartOnDevice(const PrivateDisplay& display);
    // Starts the program on the test's device (its settings with the intro off) and waits for its first picture and
    // its frame, made the active window. The test goes no further on a fatal failure, nor when the OpenGL device cannot be made on
    // this display (then the program is closed and the test skipped).
    void StartOnFrame(const PrivateDisplay& display, std::unique_ptr<ChildProcess>& child,
                      PrivateDisplay::ClientWindow& frame);

    // The settings file with the intro off, then the extra lines ("Key=value\n" each) in its one section.
    void WriteSettings(const std::string& extra = "");
    // The home's data folder becomes a folder of links to the bundled data's entries, with real folders down to
    // relative, whose own entries are linked one by one: what a wizard writes there lands in this home, never among
    // the bundled data.
    void OwnDataFolder(const std::filesystem::path& relative);

    void ClickAt(const PrivateDisplay& display, QPoint at);
    // A press at from, the pointer moved to to in that many steps, and the release.
    void Drag(const PrivateDisplay& display, QPoint from, QPoint to, int steps);
    // The screen once it holds still, saved in the scratch folder under the name; its path.
    std::string Shot(const PrivateDisplay& display, const std::string& name);
    // Opens the item of the Tools menu below its first by that many rows (the menu is two left of File).
    void OpenToolsItem(const PrivateDisplay& display, int below);

    // The frame's close box; the question whether to save the changed landscape is answered No.
    void CloseWithoutSaving(const PrivateDisplay& display, ChildProcess& child,
                            const PrivateDisplay::ClientWindow& frame);

    // The view: the frame's client area right of the tool bar and left of the side panel, above the status line.
    static QRect ViewOf(const QRect& client) { return client.adjusted(60, 110, -300, -60); }
};
