// The OpenGL probe in a helper process: the facts a helper tells are the facts the probe answers, a helper that
// tells no renderer, fails or ends by a signal answers no OpenGL, a helper started ahead is taken by the next probe
// or ended when it is not wanted. The helpers here are scripts of the test: no driver is loaded.

#include "platform/gfx/gl/GlContext.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <clocale>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include <QCoreApplication>

#include <gtest/gtest.h>

#include "support/CommaLocale.h"

namespace {

namespace fs = std::filesystem;

GlContextInfo SomeFacts()
{
    GlContextInfo info;
    info.renderer = "Quillmoor Render 9 (bus 3)";
    info.vendor = "Somebody, Inc.";
    info.version = "4.6 Core Profile 123.4";
    info.maxTextureSize = 32768;
    info.maxCubeMapSize = 16384;
    info.maxRenderbufferSize = 32768;
    info.maxSamples = 8;
    info.maxColorSamples = 8;
    info.maxDepthSamples = 4;
    info.maxTextureUnits = 192;
    info.maxVertexAttribs = 16;
    info.maxAnisotropy = 16.5f;
    info.s3tc = true;
    info.videoMemory = 8ull << 30;
    return info;
}

void ExpectSameFacts(const GlContextInfo& a, const GlContextInfo& b)
{
    EXPECT_EQ(a.renderer, b.renderer);
    EXPECT_EQ(a.vendor, b.vendor);
    EXPECT_EQ(a.version, b.version);
    EXPECT_EQ(a.maxTextureSize, b.maxTextureSize);
    EXPECT_EQ(a.maxCubeMapSize, b.maxCubeMapSize);
    EXPECT_EQ(a.maxRenderbufferSize, b.maxRenderbufferSize);
    EXPECT_EQ(a.maxSamples, b.maxSamples);
    EXPECT_EQ(a.maxColorSamples, b.maxColorSamples);
    EXPECT_EQ(a.maxDepthSamples, b.maxDepthSamples);
    EXPECT_EQ(a.maxTextureUnits, b.maxTextureUnits);
    EXPECT_EQ(a.maxVertexAttribs, b.maxVertexAttribs);
    EXPECT_EQ(a.maxAnisotropy, b.maxAnisotropy);
    EXPECT_EQ(a.s3tc, b.s3tc);
    EXPECT_EQ(a.debugOutput, b.debugOutput);
    EXPECT_EQ(a.videoMemory, b.videoMemory);
}

class GlProbeTest : public testing::Test
{
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "brellow-glprobe-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        folder = pattern;
    }
    void TearDown() override
    {
        GlContext::CancelProbe();
        GlContext::SetProbeHelper({});
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
    // A helper that checks its one argument, then runs the shell's lines.
    std::string Helper(const std::string& lines)
    {
        const fs::path script = folder / "helper";
        std::ofstream(script) << "#!/bin/sh\n[ \"$#\" = 1 ] && [ \"$1\" = \"" << GlContext::kProbeArgument
                              << "\" ] || exit 9\n"
                              << lines << "\n";
        ::chmod(script.c_str(), 0755);
        return script.string();
    }

    fs::path folder;
};

// The facts go through text and come back the same, whatever the locale's decimal mark; a driver's text with a line
// end stays on its line.
TEST_F(GlProbeTest, TheFactsComeBackAsTheyWereWritten)
{
    GlContextInfo facts = SomeFacts();
    const std::string comma = CommaLocale();
    if (comma.empty())
        GTEST_SKIP() << "no comma-decimal locale";
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    const std::string saved = previous ? previous : "C";
    ASSERT_NE(std::setlocale(LC_NUMERIC, comma.c_str()), nullptr);
    const std::string text = GlContext::WriteFacts(facts);
    std::setlocale(LC_NUMERIC, saved.c_str());
    EXPECT_NE(text.find("maxAnisotropy=16.5\n"), std::string::npos) << text;
    GlContextInfo read;
    ASSERT_TRUE(GlContext::ReadFacts(text, read));
    ExpectSameFacts(read, facts);

    facts.renderer = "two\nlines";
    ASSERT_TRUE(GlContext::ReadFacts(GlContext::WriteFacts(facts), read));
    EXPECT_EQ(read.renderer, "two lines");
    // No renderer: no facts, and the helper's reason when it gave one.
    std::string why;
    EXPECT_FALSE(GlContext::ReadFacts("vendor=x\nerror=OpenGL 3.3 is not available\n", read, &why));
    EXPECT_EQ(why, "OpenGL 3.3 is not available");
    EXPECT_FALSE(GlContext::ReadFacts("", read, &why));
    EXPECT_EQ(read.renderer, "two lines") << "facts that do not read leave the old ones";
}

TEST_F(GlProbeTest, TheHelpersAnswerStands)
{
    struct Case
    {
        const char* name;
        std::string lines;
        bool made;
        const char* why;
    };
    const std::string facts = GlContext::WriteFacts(SomeFacts());
    const Case cases[] = {
        {"facts", "printf '%s' '" + facts + "'", true, ""},
        {"no context", "echo 'error=the OpenGL context cannot be created'; exit 1", false,
         "the OpenGL context cannot be created"},
        {"ended by a signal after half its facts", "echo 'renderer=half'; kill -9 $$", false,
         "the OpenGL probe did not end normally"},
        {"ends well but tells nothing", "exit 0", false, "the OpenGL probe told nothing"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GlContext::SetProbeHelper(Helper(c.lines));
        GlContextInfo info;
        std::string why;
        EXPECT_EQ(GlContext::Probe(&info, &why), c.made) << why;
        if (c.made)
            ExpectSameFacts(info, SomeFacts());
        else
            EXPECT_EQ(why, c.why);
    }
}

// Without a helper to run the probe is made here: without a Qt application, no context.
TEST_F(GlProbeTest, AHelperThatIsNotThereLeavesTheProbeHere)
{
    if (QCoreApplication::instance())
        GTEST_SKIP() << "an application object exists";
    GlContext::SetProbeHelper((folder / "missing").string());
    std::string why;
    EXPECT_FALSE(GlContext::Probe(nullptr, &why));
    EXPECT_EQ(why, "no Qt GUI application");
}

// A helper started ahead answers the next probe; one not wanted is ended.
TEST_F(GlProbeTest, AHelperStartedAheadIsTakenOrEnded)
{
    GlContext::SetProbeHelper(Helper("sleep 0.2; printf '%s' '" + GlContext::WriteFacts(SomeFacts()) + "'"));
    GlContext::StartProbe();
    GlContextInfo info;
    ASSERT_TRUE(GlContext::Probe(&info));
    ExpectSameFacts(info, SomeFacts());

    const fs::path pidFile = folder / "pid";
    GlContext::SetProbeHelper(Helper("echo $$ > '" + pidFile.string() + "'; sleep 60"));
    GlContext::StartProbe();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!fs::exists(pidFile) || fs::file_size(pidFile) == 0) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the helper did not start";
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::ifstream in(pidFile);
    pid_t pid = 0;
    in >> pid;
    ASSERT_GT(pid, 0);
    GlContext::CancelProbe();
    // Ended and reaped: no such process any more.
    EXPECT_EQ(::kill(pid, 0), -1);
    GlContext::CancelProbe();
}

} // namespace
