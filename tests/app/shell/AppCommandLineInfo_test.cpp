/*
 * Feeds argument lists through the command line parser and compares the flags, landscape path and
 * log text it fills in. Parse builds the argv, lets a temporary parser write into a local
 * CommandLine and returns that. A table covers single arguments and combinations, and a second
 * test covers the joined text.
 */
#include "app/shell/AppCommandLineInfo.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

App::CommandLine Parse(std::vector<std::string> arguments)
{
    // The program name takes argv[0]. The log text of an empty list is empty, so the name isn't
    // treated as an argument.
    arguments.insert(arguments.begin(), "brellow");
    std::vector<char*> argv;
    // The pointers lead into the strings of arguments, so the vector must not grow or change once
    // they are collected.
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    App::CommandLine line;
    AppCommandLineInfo(line).Parse(static_cast<int>(argv.size()), argv.data());
    return line;
}

TEST(AppCommandLineInfoTest, FlagsAndTheLandscape)
{
    struct Case
    {
        std::vector<std::string> arguments;
        bool software;
        bool window;
        bool fps;
        std::string file;
    };
    // 312 characters in all, to show that a long path arrives uncut.
    const std::string longPath = "/home/u/" + std::string(300, 'g') + ".qdt";
    const Case cases[] = {
        {{}, false, false, false, ""},
        {{"-software"}, true, false, false, ""},
        {{"/SOFTWARE"}, true, false, false, ""},
        {{"-SoftWare"}, true, false, false, ""},
        {{"--software"}, true, false, false, ""},
        {{"/software"}, true, false, false, ""},
        {{"-fps"}, false, false, true, ""},
        {{"/window"}, false, true, false, ""},
        {{"-Window", "/FPS"}, false, true, true, ""},
        // Other flags are ignored.
        {{"-softwarex", "-gl", "/other", "-"}, false, false, false, ""},
        // A landscape is taken whole, whatever its case; "/" starts a path, not a flag.
        {{"/home/u/a.qdt"}, false, false, false, "/home/u/a.qdt"},
        {{"garden.QDT"}, false, false, false, "garden.QDT"},
        {{"my.qdt.backup"}, false, false, false, "my.qdt.backup"},
        {{longPath}, false, false, false, longPath},
        // Other parameters are ignored.
        {{"notes.txt", "/home/u/picture.jpg"}, false, false, false, ""},
        // Two flags and a file in any order.
        {{"-fps", "/home/u/b.qdt", "/software"}, true, false, true, "/home/u/b.qdt"},
        {{"/home/u/b.qdt", "-window", "-fps"}, false, true, true, "/home/u/b.qdt"},
        // The last landscape wins.
        {{"a.qdt", "b.qdt"}, false, false, false, "b.qdt"},
    };
    for (const Case& c : cases) {
        std::string trace;
        for (const std::string& a : c.arguments)
            trace += a + " ";
        // Names the failing row, since all rows share the same four checks.
        SCOPED_TRACE(trace);
        const App::CommandLine line = Parse(c.arguments);
        EXPECT_EQ(line.softwareRendering, c.software);
        EXPECT_EQ(line.walkthroughInWindow, c.window);
        EXPECT_EQ(line.showFrameRate, c.fps);
        EXPECT_EQ(line.file, c.file);
    }
}

TEST(AppCommandLineInfoTest, TheWholeLineForTheLog)
{
    // Arguments are joined by single spaces without quotes, so the space inside the path looks
    // like any separator.
    EXPECT_EQ(Parse({"-software", "/home/u/a b.qdt"}).text, "-software /home/u/a b.qdt");
    EXPECT_EQ(Parse({}).text, "");
}

} // namespace
