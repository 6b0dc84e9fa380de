// The settings store contract: the integer rule for stored texts, the
// in-memory store and the process-wide installation.

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/settings/MemorySettingsStore.h"
#include "platform/settings/SettingsStore.h"

namespace {

// Checks the settings rules that need no file: which texts count as integers, how a memory store
// answers reads and refuses writes, and which store SettingsStore::Get hands out. Tests of the
// memory store each build their own on the stack, so no values pass between them. The installation
// test changes state shared by the whole process and therefore has to end with nothing installed,
// or later code would reach a store that is gone.
TEST(SettingsStoreTest, AStoredTextCountsAsAnIntegerOnlyWhenItIsOneWhole)
{
    struct Case
    {
        const char* text;
        bool ok;
        int32_t value;
    };
    // The accepted range runs from -2^31 to 2^32 - 1. Values above INT32_MAX wrap: 4278190080 is
    // 0xFF000000 and becomes -16777216, while 4294967296 needs a 33rd bit and fails. Blanks around
    // the number are allowed, but not inside it.
    const Case cases[] = {
        {"7", true, 7},
        {"  -3 ", true, -3},
        {"+12", true, 12},
        {"0", true, 0},
        {"-2147483648", true, INT32_MIN},
        {"2147483647", true, INT32_MAX},
        // Unsigned words (colours) keep their bits.
        {"4278190080", true, static_cast<int32_t>(0xFF000000u)},
        {"4294967295", true, -1},
        {"4294967296", false, 0},
        {"-2147483649", false, 0},
        {"99999999999999999999999", false, 0},
        {"", false, 0},
        {"   ", false, 0},
        {"-", false, 0},
        {"abc", false, 0},
        {"12abc", false, 0},
        {"1.5", false, 0},
        {"0x10", false, 0},
        {"1 2", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("text '") + c.text + "'");
        // A value that no case expects, so an untouched result can be told from a parsed one.
        int32_t value = 12345;
        EXPECT_EQ(SettingsStore::ParseInt(c.text, value), c.ok);
        if (c.ok)
            EXPECT_EQ(value, c.value);
        else
            EXPECT_EQ(value, 12345) << "a failed parse leaves the value";
    }
}

TEST(SettingsStoreTest, TheMemoryStoreKeepsEachKindAndReadsAcrossKindsAsTheFileStoreDoes)
{
    MemorySettingsStore store;
    EXPECT_EQ(store.GetInt("Settings", "Metric", 4), 4);
    EXPECT_EQ(store.GetString("Settings", "Metric", "none"), "none");

    EXPECT_TRUE(store.SetInt("Settings", "Metric", 1));
    EXPECT_EQ(store.GetInt("Settings", "Metric", 4), 1);
    EXPECT_EQ(store.GetString("Settings", "Metric", ""), "1") << "an integer reads as its text";

    EXPECT_TRUE(store.SetString("Settings", "Count", " 42 "));
    EXPECT_EQ(store.GetInt("Settings", "Count", 0), 42) << "a text that is a number reads as the number";
    EXPECT_TRUE(store.SetString("Settings", "Word", "yes"));
    EXPECT_EQ(store.GetInt("Settings", "Word", 9), 9) << "a text that is no number reads the default";

    const std::vector<uint8_t> bytes{0, 1, 2, 255, 0};
    EXPECT_TRUE(store.SetBinary("Settings", "AppWindow", bytes));
    // Starts with content, so the comparison shows that GetBinary replaces the vector and does not
    // append to it.
    std::vector<uint8_t> read{7};
    EXPECT_TRUE(store.GetBinary("Settings", "AppWindow", read));
    EXPECT_EQ(read, bytes);
    // Bytes are neither number nor text: both reads give their defaults.
    EXPECT_EQ(store.GetInt("Settings", "AppWindow", 3), 3);
    EXPECT_EQ(store.GetString("Settings", "AppWindow", "d"), "d");
    // An integer is no binary value either. The vector still held five bytes from the read above,
    // so a failed GetBinary must have emptied it.
    EXPECT_FALSE(store.GetBinary("Settings", "Metric", read));
    EXPECT_TRUE(read.empty());

    // Sections and keys compare exactly.
    EXPECT_EQ(store.GetInt("settings", "Metric", 4), 4);
    EXPECT_EQ(store.GetInt("Settings", "metric", 4), 4);
    EXPECT_EQ(store.GetInt("Other", "Metric", 4), 4);
}

TEST(SettingsStoreTest, EmptyNamesAndAReadOnlyStoreWriteNothing)
{
    MemorySettingsStore store;
    EXPECT_FALSE(store.SetInt("", "Metric", 1));
    EXPECT_FALSE(store.SetInt("Settings", "", 1));
    EXPECT_FALSE(store.SetString("", "", "x"));
    // A refused write leaves no entry behind, not even an empty one.
    EXPECT_EQ(store.Count(), 0u);

    // Stored before the store turns read-only, so there is an old value that the refused write
    // could have damaged.
    store.SetInt("Settings", "Metric", 1);
    store.SetReadOnly(true);
    EXPECT_FALSE(store.SetInt("Settings", "Metric", 0));
    EXPECT_FALSE(store.SetBinary("Settings", "AppWindow", {1}));
    EXPECT_EQ(store.GetInt("Settings", "Metric", 5), 1) << "the old value stays";
    store.SetReadOnly(false);
    EXPECT_TRUE(store.SetInt("Settings", "Metric", 0));
    EXPECT_EQ(store.GetInt("Settings", "Metric", 5), 0);
}

TEST(SettingsStoreTest, MachineValuesAreApartFromTheProfile)
{
    MemorySettingsStore store;
    EXPECT_EQ(store.GetMachineString("Directory"), "");
    store.SetMachineString("Directory", "/opt/brellow/");
    EXPECT_EQ(store.GetMachineString("Directory"), "/opt/brellow/");
    // The default "-" comes back because a machine value is not visible through the profile's
    // sections.
    EXPECT_EQ(store.GetString("Settings", "Directory", "-"), "-");
    EXPECT_TRUE(store.TakeProblem().empty());
}

TEST(SettingsStoreTest, TheProcessStoreAnswersUntilAnotherIsInstalled)
{
    // Taken before anything is installed, so the later checks can compare addresses with the
    // process's own store.
    SettingsStore& processStore = SettingsStore::Get();
    MemorySettingsStore mine;
    // Install returns the store installed before, or null when there was none. This line therefore
    // fails if an earlier test left one installed.
    EXPECT_EQ(SettingsStore::Install(&mine), nullptr);
    EXPECT_EQ(&SettingsStore::Get(), &mine);
    mine.SetInt("Settings", "Installed", 1);
    // The value went into the installed store only; the process store, reached through the old
    // reference, doesn't have it.
    EXPECT_EQ(processStore.GetInt("Settings", "Installed", 0), 0);

    MemorySettingsStore other;
    EXPECT_EQ(SettingsStore::Install(&other), &mine);
    // Installing null takes the current store out, and Get falls back to the process store.
    EXPECT_EQ(SettingsStore::Install(nullptr), &other);
    EXPECT_EQ(&SettingsStore::Get(), &processStore);
    // Installing the process store itself is the same as installing nothing.
    EXPECT_EQ(SettingsStore::Install(&processStore), nullptr);
    // Null here shows that the call before recorded no installation, although it was given a real
    // store.
    EXPECT_EQ(SettingsStore::Install(nullptr), nullptr);

    {
        MemorySettingsStore shortLived;
        // Declared after the store, so it is destroyed first and the store is uninstalled while it
        // still exists.
        ScopedInstall<SettingsStore> install(&shortLived);
        EXPECT_EQ(&SettingsStore::Get(), &shortLived);
    }
    EXPECT_EQ(&SettingsStore::Get(), &processStore) << "the installation ends with its guard";
}

TEST(SettingsStoreTest, RemovedValuesReadTheirDefaults)
{
    MemorySettingsStore store;
    ASSERT_TRUE(store.SetInt("Screensaver", "Volume", 40));
    ASSERT_TRUE(store.SetString("Screensaver", "File 0", "/a.avi"));
    EXPECT_TRUE(store.RemoveValue("Screensaver", "Volume"));
    EXPECT_FALSE(store.RemoveValue("Screensaver", "Volume"));
    EXPECT_EQ(store.GetInt("Screensaver", "Volume", 100), 100);
    EXPECT_EQ(store.GetString("Screensaver", "File 0", ""), "/a.avi");
    EXPECT_FALSE(store.RemoveValue("", "File 0"));
    store.SetReadOnly(true);
    // File 0 does exist, so only the read-only state can explain the refusal; the count below
    // shows that it stays.
    EXPECT_FALSE(store.RemoveValue("Screensaver", "File 0"));
    EXPECT_EQ(store.Count(), 1u);
}

} // namespace
