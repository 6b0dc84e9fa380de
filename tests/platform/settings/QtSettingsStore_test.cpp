// The settings file: where it lives, what an INI reader of another program
// finds in it, damaged files, the machine-wide install folder and the user
// folders. Every test points the XDG folders and HOME into a scratch folder.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <map>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include <QSettings>
#include <QString>

#include <gtest/gtest.h>

#include "platform/settings/QtSettingsStore.h"
#include "platform/settings/UserFolders.h"
#include "support/OutsideJudge.h"

namespace {

namespace fs = std::filesystem;

// Sets an environment variable for the lifetime of the object.
class EnvironmentValue
{
public:
    EnvironmentValue(const char* name, const std::string& value) : variable(name)
    {
        if (const char* old = std::getenv(name))
            previous = old;
        ::setenv(name, value.c_str(), 1);
    }
    ~EnvironmentValue()
    {
        if (previous)
            ::setenv(variable, previous->c_str(), 1);
        else
            ::unsetenv(variable);
    }
    EnvironmentValue(const EnvironmentValue&) = delete;
    EnvironmentValue& operator=(const EnvironmentValue&) = delete;

private:
    const char* variable;
    std::optional<std::string> previous;
};

std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void WriteFile(const fs::path& path, const std::string& bytes)
{
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

class QtSettingsStoreTest : public testing::Test
{
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "brellow-settings-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root = pattern;
        configHome = std::make_unique<EnvironmentValue>("XDG_CONFIG_HOME", (root / "config").string());
        configDirs = std::make_unique<EnvironmentValue>("XDG_CONFIG_DIRS",
                                                        (root / "etc1").string() + ":" + (root / "etc2").string());
        home = std::make_unique<EnvironmentValue>("HOME", (root / "home").string());
        fs::create_directories(root / "home");
    }

    void TearDown() override
    {
        home.reset();
        configDirs.reset();
        configHome.reset();
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }

    fs::path UserFile() const { return root / "config" / "Quillmoor" / "Brellow Tavik.ini"; }

    // Runs a Python program in the scratch folder; its standard output.
    std::string RunPython(const std::string& program) const
    {
        const JudgeRun run = OutsideJudge::Run(program, {}, root);
        EXPECT_TRUE(run.Ok()) << run.errors;
        return run.output;
    }

    fs::path root;
    std::unique_ptr<EnvironmentValue> configHome;
    std::unique_ptr<EnvironmentValue> configDirs;
    std::unique_ptr<EnvironmentValue> home;
};

TEST_F(QtSettingsStoreTest, TheFileIsTheProductsIniFileInTheXdgConfigFolder)
{
    EXPECT_EQ(QtSettingsStore::DefaultUserFile(), UserFile().string());
    // The name QSettings itself gives the product's user-scope INI file.
    const QSettings named(QSettings::IniFormat, QSettings::UserScope, "Quillmoor", "Brellow Tavik");
    EXPECT_EQ(named.fileName().toStdString(), UserFile().string());

    QtSettingsStore store;
    EXPECT_EQ(store.GetUserFile(), UserFile().string());
    EXPECT_FALSE(fs::exists(UserFile())) << "reading makes no file";
    EXPECT_EQ(store.GetInt("Settings", "Metric", 0), 0);

    EXPECT_TRUE(store.SetInt("Settings", "Metric", 1));
    ASSERT_TRUE(fs::exists(UserFile())) << "a write is stored at once, folders and all";
    EXPECT_NE(ReadFile(UserFile()).find("Metric=1"), std::string::npos) << ReadFile(UserFile());

    QtSettingsStore second;
    EXPECT_EQ(second.GetInt("Settings", "Metric", 0), 1);
}

TEST_F(QtSettingsStoreTest, PythonsConfigParserReadsTheValuesWeSet)
{
    const std::string folder = (root / "home" / "My Documents" / "Brellow Tavik" / "Landscapes").string() + "/";
    {
        QtSettingsStore store;
        EXPECT_TRUE(store.SetInt("Settings", "Metric", 1));
        EXPECT_TRUE(store.SetInt("Settings", "AutoSaveFreq", 7));
        EXPECT_TRUE(store.SetInt("Settings", "UIColorScheme", -3));
        EXPECT_TRUE(store.SetString("Settings", "LastUsedDir_scene", folder));
        EXPECT_TRUE(store.SetString("Settings", "LastUsedDir_movie", "/tmp/Movies/"));
        EXPECT_TRUE(store.SetInt("Other", "Value", 12));
    }
    const std::string out = RunPython("import configparser\n"
                                      "p = configparser.ConfigParser(interpolation=None)\n"
                                      "p.optionxform = str\n"
                                      "p.read('config/Quillmoor/Brellow Tavik.ini', encoding='utf-8')\n"
                                      "for section in ('Settings', 'Other'):\n"
                                      "    for key, value in p.items(section):\n"
                                      "        print(section + '|' + key + '|' + value)\n");
    std::map<std::string, std::string> read;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        const size_t second = line.find('|', line.find('|') + 1);
        read[line.substr(0, second)] = line.substr(second + 1);
    }
    const std::map<std::string, std::string> expected{
        {"Settings|Metric", "1"},
        {"Settings|AutoSaveFreq", "7"},
        {"Settings|UIColorScheme", "-3"},
        {"Settings|LastUsedDir_scene", folder},
        {"Settings|LastUsedDir_movie", "/tmp/Movies/"},
        {"Other|Value", "12"},
    };
    EXPECT_EQ(read, expected) << ReadFile(UserFile());
}

TEST_F(QtSettingsStoreTest, TextsAndBytesComeBackAsTheyWere)
{
    const std::vector<std::string> texts = {
        "",
        "plain",
        "with, commas, and; semicolons",
        "  leading and trailing blanks  ",
        "quotes \"inside\" and = signs",
        "back\\slashes\\and/slashes",
        "@at the start",
        "Gr\xC3\xBCn \xE2\x82\xAC \xE6\x97\xA5\xE6\x9C\xAC",
        "line\nbreak\tand tab",
    };
    std::vector<uint8_t> bytes(256);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<uint8_t>(i);
    {
        QtSettingsStore store;
        for (size_t i = 0; i < texts.size(); ++i)
            EXPECT_TRUE(store.SetString("Texts", "T" + std::to_string(i), texts[i]));
        EXPECT_TRUE(store.SetBinary("Settings", "AppWindow", bytes));
    }
    QtSettingsStore store;
    for (size_t i = 0; i < texts.size(); ++i)
        EXPECT_EQ(store.GetString("Texts", "T" + std::to_string(i), "default"), texts[i]) << "text " << i;
    std::vector<uint8_t> read;
    EXPECT_TRUE(store.GetBinary("Settings", "AppWindow", read));
    EXPECT_EQ(read, bytes);
    EXPECT_FALSE(store.GetBinary("Texts", "T1", read)) << "a text is no binary value";
    EXPECT_EQ(store.GetInt("Settings", "AppWindow", 5), 5) << "bytes are no integer";
}

TEST_F(QtSettingsStoreTest, TextWhereANumberBelongsReadsTheDefault)
{
    WriteFile(UserFile(), "[Settings]\nMetric=yes\nAutoSaveFreq=12 \nGamma=\nWindow=4294967295\n");
    QtSettingsStore store;
    EXPECT_TRUE(store.TakeProblem().empty());
    EXPECT_EQ(store.GetInt("Settings", "Metric", 0), 0);
    EXPECT_EQ(store.GetInt("Settings", "AutoSaveFreq", 10), 12);
    EXPECT_EQ(store.GetInt("Settings", "Gamma", 1), 1);
    EXPECT_EQ(store.GetInt("Settings", "Window", 0), -1);
    EXPECT_EQ(store.GetString("Settings", "Metric", ""), "yes");
}

TEST_F(QtSettingsStoreTest, ASettingsFileOfRandomBytesIsSetAsideAndTheDefaultsHold)
{
    std::mt19937 random(2024);
    std::string junk(4096, '\0');
    for (char& c : junk)
        c = static_cast<char>(random() & 0xFF);
    // Lines that would otherwise read as values.
    junk += "\n[Settings]\nMetric=1\n";
    WriteFile(UserFile(), junk);

    QtSettingsStore store;
    const std::string problem = store.TakeProblem();
    EXPECT_NE(problem.find(UserFile().string()), std::string::npos) << problem;
    EXPECT_TRUE(store.TakeProblem().empty()) << "told once";
    EXPECT_EQ(store.GetInt("Settings", "Metric", 0), 0);
    EXPECT_EQ(ReadFile(UserFile().string() + ".damaged"), junk) << "the damaged file is kept aside";
    EXPECT_FALSE(fs::exists(UserFile()));

    EXPECT_TRUE(store.SetInt("Settings", "Gamma", 0));
    const std::string written = ReadFile(UserFile());
    EXPECT_EQ(written.find("Metric"), std::string::npos) << written;
    EXPECT_NE(written.find("Gamma=0"), std::string::npos) << written;
}

TEST_F(QtSettingsStoreTest, AFileThatCannotBeWrittenAnswersFalse)
{
    WriteFile(root / "blocker", "a file where a folder should be");
    QtSettingsStore store((root / "blocker" / "Brellow Tavik.ini").string(), std::string());
    EXPECT_FALSE(store.SetInt("Settings", "Metric", 1));
    EXPECT_FALSE(store.SetInt("", "Metric", 1));
}

TEST_F(QtSettingsStoreTest, TheInstallFolderComesFromTheFirstSystemConfigFolderThatHasTheFile)
{
    {
        QtSettingsStore store;
        EXPECT_EQ(store.GetMachineString("Directory"), "") << "no machine file";
        EXPECT_EQ(store.GetMachineFile(), (root / "etc1" / "Quillmoor" / "Brellow Tavik.ini").string());
    }
    WriteFile(root / "etc2" / "Quillmoor" / "Brellow Tavik.ini", "[General]\nDirectory=/opt/brellow two/\n");
    {
        QtSettingsStore store;
        EXPECT_EQ(store.GetMachineString("Directory"), "/opt/brellow two/");
        // The profile of the user does not answer machine questions.
        store.SetString("General", "Directory", "/home/someone/");
        EXPECT_EQ(store.GetMachineString("Directory"), "/opt/brellow two/");
    }
    WriteFile(root / "etc1" / "Quillmoor" / "Brellow Tavik.ini", "[General]\nDirectory=/opt/brellow/\n");
    QtSettingsStore store;
    EXPECT_EQ(store.GetMachineString("Directory"), "/opt/brellow/");
    EXPECT_EQ(store.GetMachineString(""), "");
}

TEST_F(QtSettingsStoreTest, UserFoldersFollowTheDesktopsUserDirectoriesOrAQuery)
{
    WriteFile(root / "config" / "user-dirs.dirs",
              "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\nXDG_PICTURES_DIR=\"$HOME/Bilder\"\n");
    fs::create_directories(root / "home" / "Dokumente");
    fs::create_directories(root / "home" / "Bilder");
    EXPECT_EQ(GetUserFolder(UserFolder::Documents), (root / "home" / "Dokumente").string());
    EXPECT_EQ(GetUserFolder(UserFolder::Pictures), (root / "home" / "Bilder").string());

    SetUserFolderQuery([](UserFolder which) { return which == UserFolder::Documents ? "/docs" : ""; });
    EXPECT_EQ(GetUserFolder(UserFolder::Documents), "/docs");
    EXPECT_EQ(GetUserFolder(UserFolder::Pictures), "");
    SetUserFolderQuery({});
    EXPECT_EQ(GetUserFolder(UserFolder::Documents), (root / "home" / "Dokumente").string());
}

TEST_F(QtSettingsStoreTest, RemovedValuesLeaveTheFile)
{
    {
        QtSettingsStore store;
        ASSERT_TRUE(store.SetString("Screensaver", "File 0", "/a.avi"));
        ASSERT_TRUE(store.SetString("Screensaver", "File 1", "/b.avi"));
        EXPECT_TRUE(store.RemoveValue("Screensaver", "File 1"));
        EXPECT_FALSE(store.RemoveValue("Screensaver", "File 1"));
        EXPECT_FALSE(store.RemoveValue("Screensaver", ""));
    }
    QtSettingsStore again;
    EXPECT_EQ(again.GetString("Screensaver", "File 0", ""), "/a.avi");
    EXPECT_EQ(again.GetString("Screensaver", "File 1", "none"), "none");
    EXPECT_EQ(ReadFile(UserFile()).find("File%201"), std::string::npos) << ReadFile(UserFile());
}

} // namespace
