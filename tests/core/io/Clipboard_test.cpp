/*
 * Tests copying a file's bytes to the clipboard and pasting them back into a file, without
 * touching the system clipboard. The fixture installs an in-memory clipboard as the one the two
 * functions use, and takes it out again after each test. The tests then look both at its stored
 * blocks and at the files in a scratch folder.
 */
#include "core/io/Clipboard.h"

#include "tests/core/DataTestSupport.h"

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

constexpr const char* kFormat = "application/x-brellow-tavik-by-quillmoor-202";

// A clipboard in memory, with a switch that makes it unavailable.
class MemoryClipboard : public Clipboard
{
public:
    bool SetData(std::string_view format, const std::vector<uint8_t>& bytes) override
    {
        if (busy)
            return false;
        // One copy replaces whatever was there, so the map holds at most one format.
        blocks.clear();
        blocks[std::string(format)] = bytes;
        return true;
    }
    bool GetData(std::string_view format, std::vector<uint8_t>& bytes) override
    {
        const auto it = blocks.find(std::string(format));
        if (busy || it == blocks.end())
            return false;
        bytes = it->second;
        return true;
    }
    std::map<std::string, std::vector<uint8_t>> blocks;
    bool busy = false;
};

class ClipboardTest : public testing::Test
{
protected:
    void SetUp() override { clipboardInstall.Install(&clipboard); }
    void TearDown() override { clipboardInstall.Restore(); }
    MemoryClipboard clipboard;
    ScopedInstall<Clipboard> clipboardInstall;
    ScratchFolder folder;
};

TEST_F(ClipboardTest, FileTravelsThroughTheClipboard)
{
    // The length 24 is 14 + 2 + 1 + 6 characters plus the literal's own closing zero, so a copy
    // that stopped at the first zero byte would fail.
    const std::string bytes("[SceneObjects]\r\n\0binary", 24);
    folder.Write("copy.tmp", bytes);
    ASSERT_TRUE(CopyFileToClipboard("COPY.tmp", kFormat));
    EXPECT_EQ(clipboard.blocks.size(), 1u);
    ASSERT_TRUE(PasteClipboardToFile("paste.tmp", kFormat));
    EXPECT_EQ(folder.Read("paste.tmp"), bytes);
}

TEST_F(ClipboardTest, FailuresLeaveNoTrace)
{
    folder.Write("copy.tmp", "data");
    EXPECT_FALSE(CopyFileToClipboard("missing.tmp", kFormat));
    EXPECT_FALSE(CopyFileToClipboard(".", kFormat));
    clipboard.busy = true;
    EXPECT_FALSE(CopyFileToClipboard("copy.tmp", kFormat));
    EXPECT_FALSE(PasteClipboardToFile("paste.tmp", kFormat));
    clipboard.busy = false;
    EXPECT_FALSE(PasteClipboardToFile("paste.tmp", "text/other")); // no block of that format
    EXPECT_FALSE(std::filesystem::exists(folder.root / "paste.tmp"));
    // A block must be on the clipboard now, so that the next paste fails for its missing folder
    // and not for want of data.
    ASSERT_TRUE(CopyFileToClipboard("copy.tmp", kFormat));
    EXPECT_FALSE(PasteClipboardToFile("no/such/folder/paste.tmp", kFormat));
    // The default clipboard cannot be had.
    ScopedInstall<Clipboard> none(nullptr);
    EXPECT_FALSE(CopyFileToClipboard("copy.tmp", kFormat));
    EXPECT_FALSE(PasteClipboardToFile("paste.tmp", kFormat));
}

} // namespace
