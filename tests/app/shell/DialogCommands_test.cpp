// The dialog commands join the command table through their handlers: each is enabled with a landscape outside the
// walkthrough, and leaves when the commands object goes; the screen saver's settings start the program beside the
// program with "--configure" as one argument, and a program that does not start is told.

#include "app/shell/DialogCommands.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "app/base/App.h"
#include "app/shell/AppCommands.h"
#include "app/shell/CommandTable.h"
#include "platform/resources/StringTable.h"
#include "tests/app/dialogs/DialogFixture.h"
#include "tests/app/base/AnsweringMessageBoxes.h"
#include "tests/core/DataTestSupport.h"

namespace {

// The first test checks the command table before, during and after the life of a DialogCommands
// object. The second puts a shell script where the screen saver would be and reads back what it
// recorded, then asks for a folder without one and collects the message box in a list.
class DialogCommandsTest : public DialogFixture<>
{
};

constexpr int kCommands[] = {
    CommandTable::kProgramSettings, CommandTable::kEnvironmentSettings, CommandTable::kBackPicture,
    CommandTable::kPrintToScale,    CommandTable::kPrintSetup,          CommandTable::kScreenSaver,
    CommandTable::kWelcomeMenu,     CommandTable::kPlantGrowth,         CommandTable::kPlantZones};

TEST_F(DialogCommandsTest, TheCommandsAreLiveWhileTheirHandlersAreInstalled)
{
    // Gathered once and reused below, so a change in a command's state comes from the handlers and
    // not from a different context.
    const AppCommands::Context context = AppCommands::Gather();
    for (const int id : kCommands)
        EXPECT_FALSE(AppCommands::StateOf(id, context).enabled) << id;
    {
        DialogCommands commands;
        for (const int id : kCommands) {
            EXPECT_NE(AppCommands::FindHandler(id), nullptr) << id;
            EXPECT_TRUE(AppCommands::StateOf(id, context).enabled) << id;
        }
        // Only this flag differs from the context that just gave enabled, so the flag alone must
        // turn the command off.
        AppCommands::Context walkthrough = context;
        walkthrough.walkthrough = true;
        EXPECT_FALSE(AppCommands::StateOf(CommandTable::kProgramSettings, walkthrough).enabled);
    }
    for (const int id : kCommands)
        EXPECT_EQ(AppCommands::FindHandler(id), nullptr) << id;
}

TEST_F(DialogCommandsTest, TheScreenSaversSettingsStartWithConfigureAsOneArgument)
{
    ScratchFolder folder;
    const std::string record = folder.Path("arguments.txt");
    // Each argument gets its own bracketed line, so a split or additional argument would change
    // the recorded text.
    folder.Write("screensaver", "#!/bin/sh\nfor a in \"$@\"; do printf '[%s]\\n' \"$a\"; done > '" + record + "'\n");
    ::chmod(folder.Path("screensaver").c_str(), 0755);
    ASSERT_TRUE(DialogCommands::StartScreenSaverSettings(folder.Path(), nullptr));
    std::string got;
    // The script runs as a separate process, so its record is polled for up to 200 x 20 ms = 4 s.
    // The shell creates the file before printf fills it, hence the wait for content, not
    // existence.
    for (int i = 0; i < 200 && got.empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        got = folder.Read("arguments.txt");
    }
    EXPECT_EQ(got, "[--configure]\n");

    std::vector<std::string> boxes;
    AnsweringMessageBoxes answer([&boxes](const std::string& text, uint32_t, QWidget*) {
        boxes.push_back(text);
        return App::kIdOk;
    });
    ScopedInstall<MessageBoxHost> install(&answer);
    EXPECT_FALSE(DialogCommands::StartScreenSaverSettings(folder.Path("nowhere"), nullptr));
    // Fatal on a mismatch, because the next line reads boxes[0].
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find(folder.Path("nowhere") + "/screensaver"), std::string::npos) << boxes[0];
}

} // namespace
