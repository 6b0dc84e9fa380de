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

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <set>

#include <QSettings>
#include <QString>

#include <gtest/gtest.h>

#include "platform/settings/QtSettingsStore.h"
#include "platform/settings/UserFolders.h"
#include "support/OutsideJudge.h"

// Tests QtSettingsStore and GetUserFolder against real files, with the fixture giving each of its
// tests a new scratch folder and pointing the environment there. A test plants bytes with
// WriteFile, works through a store, then checks the outcome from outside that store: with
// ReadFile, with Python's configparser or through a second store. One test starts this same
// executable again as a child process, so that a lowered file-size limit can't reach the other
// tests; environ is what it hands down to the child.
extern char** environ;

namespace {

namespace fs = std::filesystem;

// Sets an environment variable for the lifetime of the object.
class EnvironmentValue
{
public:
    // Keeps the pointer to the name and copies no text, so the name must outlive the object; the
    // fixture passes string literals.
    EnvironmentValue(const char* name, const std::string& value) : variable(name)
    {
        // The old value is copied before setenv runs, since the text getenv points at may change
        // with it. A variable that was not set leaves previous empty, which stays distinct from
        // one set to an empty text.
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
    // A copy would restore the variable a second time, perhaps over a value set in between.
    EnvironmentValue(const EnvironmentValue&) = delete;
    EnvironmentValue& operator=(const EnvironmentValue&) = delete;

private:
    const char* variable;
    std::optional<std::string> previous;
};

// A file that can't be opened gives an empty string and no failure, so a missing file looks like
// an empty one; tests that need the difference ask fs::exists.
std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Makes missing parent folders and replaces what the file held. The stream closes on return, so a
// store opened next finds all the bytes.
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
        // mkdtemp replaces the X letters in place, so it needs a writable string, which afterwards
        // holds the real path.
        std::string pattern = (fs::temp_directory_path() / "brellow-settings-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root = pattern;
        configHome = std::make_unique<EnvironmentValue>("XDG_CONFIG_HOME", (root / "config").string());
        // The colon separates folders in falling precedence. Neither folder is made here, nor is
        // the config folder, so a test starts without a user or machine file.
        configDirs = std::make_unique<EnvironmentValue>("XDG_CONFIG_DIRS",
                                                        (root / "etc1").string() + ":" + (root / "etc2").string());
        home = std::make_unique<EnvironmentValue>("HOME", (root / "home").string());
        fs::create_directories(root / "home");
    }

    // Runs even when SetUp failed at mkdtemp; the pointers are then null and root is empty, and
    // there is nothing to undo. The error_code overload keeps a failed cleanup from throwing.
    void TearDown() override
    {
        home.reset();
        configDirs.reset();
        configHome.reset();
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }

    // Spelled out here without asking the store, so a store that picks another place fails the
    // comparison.
    fs::path UserFile() const { return root / "config" / "Quillmoor" / "Brellow Tavik.ini"; }

    // Runs a Python program in the scratch folder; its standard output.
    std::string RunPython(const std::string& program) const
    {
        // The program starts in root and can use paths relative to it. A failure is only an
        // EXPECT, because ASSERT needs a function returning void; the caller goes on with whatever
        // output came.
        const JudgeRun run = OutsideJudge::Run(program, {}, root);
        EXPECT_TRUE(run.Ok()) << run.errors;
        return run.output;
    }

    fs::path root;
    // Held by pointer because the values depend on root, which is known only once SetUp has made
    // the folder, and because TearDown ends them before it deletes the tree.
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

    // The file is read while the store still lives, so SetInt itself must have written it, not the
    // destructor.
    EXPECT_TRUE(store.SetInt("Settings", "Metric", 1));
    ASSERT_TRUE(fs::exists(UserFile())) << "a write is stored at once, folders and all";
    EXPECT_NE(ReadFile(UserFile()).find("Metric=1"), std::string::npos) << ReadFile(UserFile());

    QtSettingsStore second;
    EXPECT_EQ(second.GetInt("Settings", "Metric", 0), 1);
}

TEST_F(QtSettingsStoreTest, PythonsConfigParserReadsTheValuesWeSet)
{
    // Blanks inside the path and the slash at its end must reach the other reader unchanged,
    // without added quotes.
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
    // By default configparser lowercases keys and treats a percent sign in a value as
    // interpolation. Both are turned off, so the output shows keys and values as the file has
    // them.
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
        // Splits at the second bar: in "Settings|Metric|1" the bars are at 8 and 15, so the key is
        // "Settings|Metric" and the value "1". Further bars would stay in the value.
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
    // Comparing whole maps also catches keys in these sections that nobody set.
    EXPECT_EQ(read, expected) << ReadFile(UserFile());
}

TEST_F(QtSettingsStoreTest, TextsAndBytesComeBackAsTheyWere)
{
    // Most of these hold something with a meaning in INI files or in Qt's own notation: the comma
    // separates list entries, the semicolon can start a comment, the backslash escapes, and a
    // leading @ marks typed values such as byte arrays.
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
    // Every byte value once, including zero, line ends and quotes, so a value cut at a zero byte
    // or changed by text conversion shows.
    std::vector<uint8_t> bytes(256);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<uint8_t>(i);
    {
        QtSettingsStore store;
        for (size_t i = 0; i < texts.size(); ++i)
            EXPECT_TRUE(store.SetString("Texts", "T" + std::to_string(i), texts[i]));
        EXPECT_TRUE(store.SetBinary("Settings", "AppWindow", bytes));
    }
    // A new store has to get the values from the file. The first one has already ended and can't
    // answer from memory.
    QtSettingsStore store;
    // The fallback "default" is none of the texts, so the stored empty text must come back as
    // empty and not as missing.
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
    // One line for each case: a word, a number with a trailing blank, an empty value, and an
    // unsigned number above the signed range. 4294967295 is 0xFFFFFFFF, which reads as -1 in 32
    // bits.
    WriteFile(UserFile(), "[Settings]\nMetric=yes\nAutoSaveFreq=12 \nGamma=\nWindow=4294967295\n");
    QtSettingsStore store;
    // A value of the wrong kind does not make the file damaged; it stays in place, and GetString
    // still gives its text.
    EXPECT_TRUE(store.TakeProblem().empty());
    EXPECT_EQ(store.GetInt("Settings", "Metric", 0), 0);
    EXPECT_EQ(store.GetInt("Settings", "AutoSaveFreq", 10), 12);
    EXPECT_EQ(store.GetInt("Settings", "Gamma", 1), 1);
    EXPECT_EQ(store.GetInt("Settings", "Window", 0), -1);
    EXPECT_EQ(store.GetString("Settings", "Metric", ""), "yes");
}

TEST_F(QtSettingsStoreTest, ASettingsFileOfRandomBytesIsSetAsideAndTheDefaultsHold)
{
    // The fixed seed gives the same 4096 bytes in every run, so a failure can be repeated.
    std::mt19937 random(2024);
    std::string junk(4096, '\0');
    for (char& c : junk)
        c = static_cast<char>(random() & 0xFF);
    // Lines that would otherwise read as values.
    junk += "\n[Settings]\nMetric=1\n";
    WriteFile(UserFile(), junk);

    QtSettingsStore store;
    // Taking the problem also clears it, so the text is kept in a variable before the checks.
    const std::string problem = store.TakeProblem();
    EXPECT_NE(problem.find(UserFile().string()), std::string::npos) << problem;
    EXPECT_TRUE(store.TakeProblem().empty()) << "told once";
    // The junk ends in a readable Metric=1; the default 0 shows that nothing is picked out of a
    // damaged file.
    EXPECT_EQ(store.GetInt("Settings", "Metric", 0), 0);
    EXPECT_EQ(ReadFile(UserFile().string() + ".damaged"), junk) << "the damaged file is kept aside";
    EXPECT_FALSE(fs::exists(UserFile()));

    // The next write starts a new file holding only its own value, with nothing carried over from
    // the junk.
    EXPECT_TRUE(store.SetInt("Settings", "Gamma", 0));
    const std::string written = ReadFile(UserFile());
    EXPECT_EQ(written.find("Metric"), std::string::npos) << written;
    EXPECT_NE(written.find("Gamma=0"), std::string::npos) << written;
}

TEST_F(QtSettingsStoreTest, AFileThatCannotBeWrittenAnswersFalse)
{
    // A regular file stands where the folder would have to be, so the path can't be created
    // whatever rights the test runs with. A folder without write permission would not stop a
    // privileged user.
    WriteFile(root / "blocker", "a file where a folder should be");
    QtSettingsStore store((root / "blocker" / "Brellow Tavik.ini").string(), std::string());
    EXPECT_FALSE(store.SetInt("Settings", "Metric", 1));
    EXPECT_FALSE(store.SetInt("", "Metric", 1));
}

TEST_F(QtSettingsStoreTest, TheInstallFolderComesFromTheFirstSystemConfigFolderThatHasTheFile)
{
    {
        // With no machine file anywhere, the value is empty and GetMachineFile still names a path,
        // the one in the first folder of the list.
        QtSettingsStore store;
        EXPECT_EQ(store.GetMachineString("Directory"), "") << "no machine file";
        EXPECT_EQ(store.GetMachineFile(), (root / "etc1" / "Quillmoor" / "Brellow Tavik.ini").string());
    }
    // Only the second folder has a file now, so the search must go past the first. Qt's INI format
    // keeps keys without a group under [General].
    WriteFile(root / "etc2" / "Quillmoor" / "Brellow Tavik.ini", "[General]\nDirectory=/opt/brellow two/\n");
    {
        QtSettingsStore store;
        EXPECT_EQ(store.GetMachineString("Directory"), "/opt/brellow two/");
        // The profile of the user does not answer machine questions.
        store.SetString("General", "Directory", "/home/someone/");
        EXPECT_EQ(store.GetMachineString("Directory"), "/opt/brellow two/");
    }
    // Both folders have a file from here on, and the one listed first wins.
    WriteFile(root / "etc1" / "Quillmoor" / "Brellow Tavik.ini", "[General]\nDirectory=/opt/brellow/\n");
    QtSettingsStore store;
    EXPECT_EQ(store.GetMachineString("Directory"), "/opt/brellow/");
    EXPECT_EQ(store.GetMachineString(""), "");
}

TEST_F(QtSettingsStoreTest, UserFoldersFollowTheDesktopsUserDirectoriesOrAQuery)
{
    // The file lies in the XDG_CONFIG_HOME folder, and its $HOME must expand to the scratch home.
    WriteFile(root / "config" / "user-dirs.dirs",
              "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\nXDG_PICTURES_DIR=\"$HOME/Bilder\"\n");
    fs::create_directories(root / "home" / "Dokumente");
    fs::create_directories(root / "home" / "Bilder");
    EXPECT_EQ(GetUserFolder(UserFolder::Documents), (root / "home" / "Dokumente").string());
    EXPECT_EQ(GetUserFolder(UserFolder::Pictures), (root / "home" / "Bilder").string());

    // The query replaces the desktop's answer entirely: its empty text for Pictures is returned as
    // it is, without falling back to Bilder.
    SetUserFolderQuery([](UserFolder which) { return which == UserFolder::Documents ? "/docs" : ""; });
    EXPECT_EQ(GetUserFolder(UserFolder::Documents), "/docs");
    EXPECT_EQ(GetUserFolder(UserFolder::Pictures), "");
    // An empty query brings the desktop lookup back. It must be cleared here, as it outlives the
    // fixture and would answer in later tests.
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
        // Only a value that exists can be removed, so the second call answers false.
        EXPECT_FALSE(store.RemoveValue("Screensaver", "File 1"));
        EXPECT_FALSE(store.RemoveValue("Screensaver", ""));
    }
    QtSettingsStore again;
    EXPECT_EQ(again.GetString("Screensaver", "File 0", ""), "/a.avi");
    EXPECT_EQ(again.GetString("Screensaver", "File 1", "none"), "none");
    // Qt writes a blank in a key as %20, so "File 1" would stand in the file as File%201;
    // searching for the plain name would find nothing even if the value were left behind.
    EXPECT_EQ(ReadFile(UserFile()).find("File%201"), std::string::npos) << ReadFile(UserFile());
}

// Lists direct entries only and throws if the folder is missing. Tests compare the set with the
// one expected name, so a leftover temporary or .damaged file fails them.
std::set<std::string> FolderNames(const fs::path& folder)
{
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

// Holds the path of the settings file for the child. Its presence alone decides whether the child
// test runs or skips, so an ordinary run of all tests skips it.
constexpr const char* kChildVariable = "BRELLOW_SETTINGS_CHILD";

// The child of the file-size test: over the file the parent names, with writes of more than 4 KB failing (and the
// signal of such a write ignored, so the write itself reports it).
TEST(QtSettingsStoreChild, WritesUnderAFileSizeLimit)
{
    const char* file = std::getenv(kChildVariable);
    if (!file)
        GTEST_SKIP() << "runs as the child of the file-size test";
    const std::string before = ReadFile(file);
    // The file must be well above the 4096-byte limit, so that a full rewrite can't fit. This also
    // stops the test if ReadFile found nothing.
    ASSERT_GT(before.size(), 10000u);
    QtSettingsStore store(file, std::string());
    std::vector<std::string> logged;
    store.SetLog([&](const std::string& line) { logged.push_back(line); });

    rlimit limit{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &limit), 0);
    // Only the soft limit is changed. The hard limit stays, which lets the process raise the soft
    // one again below without special rights.
    const rlim_t unlimited = limit.rlim_cur;
    limit.rlim_cur = 4096;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
    std::signal(SIGXFSZ, SIG_IGN);

    EXPECT_FALSE(store.SetString("Settings", "Key000", "changed"));
    EXPECT_EQ(ReadFile(file), before) << "the file keeps its bytes";
    EXPECT_FALSE(store.SetInt("Settings", "Metric", 1));
    EXPECT_EQ(ReadFile(file), before);
    // Two writes have failed by now, but only the first one is logged.
    ASSERT_EQ(logged.size(), 1u) << "logged once";
    EXPECT_NE(logged[0].find(std::string("Settings file ") + file + " could not be written"), std::string::npos)
        << logged[0];
    EXPECT_EQ(store.GetString("Settings", "Key000", ""), "changed") << "the store keeps the value";

    // With room again, the next write stores the kept changes with its own.
    limit.rlim_cur = unlimited;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
    // This one write has to bring Key000 and Metric into the file along with Gamma; the parent
    // checks all three after the child ends.
    EXPECT_TRUE(store.SetInt("Settings", "Gamma", 2));
    EXPECT_EQ(logged.size(), 1u);
}

// The settings library's own writing replaced the file although a write failed (a full disk, a file-size limit),
// leaving it cut; the store's writes never cut it.
TEST_F(QtSettingsStoreTest, AFailedWriteKeepsTheFileAnswersFalseAndIsLoggedOnce)
{
    std::string text = "[Settings]\n";
    // Each line has 98 bytes: 7 for the key and its equals sign, 90 for the value, 1 for the line
    // end. After the 11-byte heading, 105 lines (Key000 to Key104) give 10301 bytes, above the
    // 10000 the child demands.
    for (int i = 0; text.size() < 10240; ++i) {
        char key[16];
        std::snprintf(key, sizeof key, "Key%03d=", i);
        text += key + std::string(90, 'v') + "\n";
    }
    WriteFile(UserFile(), text);

    char self[4096] = {};
    // readlink adds no terminating zero. The buffer starts zeroed and its last byte is left out of
    // the size, so the path is always terminated.
    ASSERT_GT(::readlink("/proc/self/exe", self, sizeof self - 1), 0);
    std::string filter = "--gtest_filter=QtSettingsStoreChild.WritesUnderAFileSizeLimit";
    char* argv[] = {self, filter.data(), nullptr};
    std::vector<std::string> environment;
    for (char** entry = environ; *entry; ++entry)
        environment.push_back(*entry);
    environment.push_back(std::string(kChildVariable) + "=" + UserFile().string());
    // The pointers are collected only after the last string was added, because a growing vector
    // moves its strings and would leave earlier pointers dangling.
    std::vector<char*> envp;
    for (std::string& e : environment)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const std::string output = (root / "child-output.txt").string();
    // The open must come before the dup2: standard error then follows standard output into the
    // file. The other way round it would go to the parent's output.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    pid_t child = 0;
    ASSERT_EQ(::posix_spawn(&child, self, &actions, nullptr, argv, envp.data()), 0);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << ReadFile(output);
    // Exit status 0 is not enough, since a skipped test also ends with 0. Only a passed count of
    // one shows that the child did its checks.
    ASSERT_NE(ReadFile(output).find("[  PASSED  ] 1 test"), std::string::npos) << ReadFile(output);

    QtSettingsStore store;
    EXPECT_EQ(store.GetString("Settings", "Key000", ""), "changed");
    EXPECT_EQ(store.GetInt("Settings", "Metric", 0), 1);
    EXPECT_EQ(store.GetInt("Settings", "Gamma", 0), 2);
    EXPECT_EQ(store.GetString("Settings", "Key001", ""), std::string(90, 'v'));
    EXPECT_EQ(FolderNames(UserFile().parent_path()), std::set<std::string>{"Brellow Tavik.ini"});
}

// Two programs keep the one settings file (the program and its screen saver): a write reads in what the other
// wrote since, and puts only its own changes over it.
TEST_F(QtSettingsStoreTest, AWriteKeepsWhatAnotherProgramWroteMeanwhile)
{
    // Both stores are made before there is a file, so neither knows the other's values at the
    // start and each has to pick them up when it writes.
    QtSettingsStore program;
    QtSettingsStore saver;
    EXPECT_TRUE(program.SetInt("Settings", "Metric", 1));
    EXPECT_TRUE(saver.SetInt("Screensaver", "Volume", 70));
    EXPECT_TRUE(program.SetString("Settings", "LastUsedDir_scene", "/home/x/"));
    // Program's last write took Volume=70 in along with its own change; the removal must still
    // take it out of the file for good.
    EXPECT_TRUE(saver.RemoveValue("Screensaver", "Volume"));
    EXPECT_TRUE(saver.SetInt("Screensaver", "Mute", 1));
    QtSettingsStore reader;
    EXPECT_EQ(reader.GetInt("Settings", "Metric", 0), 1);
    EXPECT_EQ(reader.GetString("Settings", "LastUsedDir_scene", ""), "/home/x/");
    EXPECT_EQ(reader.GetInt("Screensaver", "Volume", -1), -1);
    EXPECT_EQ(reader.GetInt("Screensaver", "Mute", 0), 1);
}

// A file another program left damaged between two writes is set aside, and the store writes what it knows over it.
TEST_F(QtSettingsStoreTest, AFileDamagedBetweenWritesIsSetAsideAndTheKnownValuesStay)
{
    QtSettingsStore store;
    std::vector<std::string> logged;
    store.SetLog([&](const std::string& line) { logged.push_back(line); });
    ASSERT_TRUE(store.SetInt("Settings", "Metric", 1));
    const std::string junk("\0\x01 not settings", 18);
    WriteFile(UserFile(), junk);
    // The write finds the damage when it reads the file again. It still answers true, and Metric
    // can only come from the store's memory, as the junk doesn't hold it.
    EXPECT_TRUE(store.SetInt("Settings", "Gamma", 2));
    EXPECT_EQ(ReadFile(UserFile().string() + ".damaged"), junk);
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_NE(logged[0].find("it was moved to " + UserFile().string() + ".damaged"), std::string::npos) << logged[0];
    QtSettingsStore again;
    EXPECT_EQ(again.GetInt("Settings", "Metric", 0), 1);
    EXPECT_EQ(again.GetInt("Settings", "Gamma", 0), 2);
}

// A file rewritten with the same size in the same instant (as a second program may) reads as its new self: the
// library keeps what it parsed of a path and looks only at size and time before parsing it again.
TEST_F(QtSettingsStoreTest, AFileRewrittenInTheSameInstantReadsAsItsNewSelf)
{
    auto writeAt = [&](const std::string& bytes) {
        WriteFile(UserFile(), bytes);
        // Both texts are 20 bytes long and get the same time stamp, so size and time can't tell
        // the two versions apart.
        const timespec times[2] = {{1700000000, 0}, {1700000000, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, UserFile().c_str(), times, 0), 0);
    };
    writeAt("[Settings]\nMetric=1\n");
    {
        // This read is needed: it makes the library parse the first version, which a careless
        // second read would then give back.
        QtSettingsStore first;
        EXPECT_EQ(first.GetInt("Settings", "Metric", 0), 1);
    }
    writeAt("[Settings]\nMetric=2\n");
    QtSettingsStore second;
    EXPECT_EQ(second.GetInt("Settings", "Metric", 0), 2);
}

// A settings file kept elsewhere behind a link (as dot-file managers keep them) stays there: the link stays a link.
TEST_F(QtSettingsStoreTest, ASettingsFileBehindALinkStaysWhereTheLinkLeads)
{
    WriteFile(root / "dotfiles" / "brellow.ini", "[Settings]\nMetric=0\n");
    fs::create_directories(UserFile().parent_path());
    fs::create_symlink(root / "dotfiles" / "brellow.ini", UserFile());
    {
        QtSettingsStore store;
        EXPECT_EQ(store.GetInt("Settings", "Metric", 5), 0);
        EXPECT_TRUE(store.SetInt("Settings", "Metric", 1));
    }
    // Renaming a new file over the link's own path would turn the link into a plain file and leave
    // the target with the old value.
    EXPECT_TRUE(fs::is_symlink(UserFile()));
    EXPECT_NE(ReadFile(root / "dotfiles" / "brellow.ini").find("Metric=1"), std::string::npos);
    EXPECT_EQ(FolderNames(root / "dotfiles"), std::set<std::string>{"brellow.ini"});
}

} // namespace
