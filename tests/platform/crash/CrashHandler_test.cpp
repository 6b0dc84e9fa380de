// The crash handler in a child process of the test: the child is this test program again, running only the
// CrashChild test with the kind of fault and the home folder in its environment.

#include "platform/crash/CrashHandler.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using testing::EndsWith;
using testing::HasSubstr;
using testing::Not;
using testing::StartsWith;

constexpr const char* kModeVariable = "BRELLOW_CRASH_CHILD";
constexpr const char* kHomeVariable = "BRELLOW_CRASH_HOME";

std::string ReadText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The child's log: one line per call, written straight to the file as the program's log does from a signal.
int g_logFd = -1;
void ChildLog(const char* text)
{
    if (g_logFd < 0)
        return;
    const ssize_t a = ::write(g_logFd, text, std::strlen(text));
    const ssize_t b = ::write(g_logFd, "\n", 1);
    (void)a;
    (void)b;
}

void (*volatile g_thrower)() = [] { throw std::runtime_error("nobody catches this"); };

// An exception that leaves a function that promised not to throw ends in the terminate handler.
void CallThrower() noexcept
{
    g_thrower();
}

// The faults are what these children are for: the undefined-behaviour checker of a sanitizer build lets them
// happen instead of reporting them itself.
__attribute__((no_sanitize("undefined"))) void WriteToAddressZero()
{
    *static_cast<volatile char*>(nullptr) = 1;
}

__attribute__((no_sanitize("undefined"))) int DivideByZero(volatile int zero)
{
    volatile int value = 7 / zero;
    return value;
}

int Recurse(volatile int depth)
{
    if (depth < 0)
        return 0;
    volatile char room[4096];
    room[0] = static_cast<char>(depth);
    return Recurse(depth + 1) + room[0];
}

// Runs in the child only: installs the handler for the home folder and faults as asked.
TEST(CrashChild, Faults)
{
    const char* mode = std::getenv(kModeVariable);
    const char* home = std::getenv(kHomeVariable);
    if (!mode || !home)
        GTEST_SKIP() << "runs as the child of the crash tests";
    g_logFd = ::open((std::string(home) + "/log.txt").c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    CrashHandler::Setup setup;
    setup.homeFolder = home;
    setup.programName = "brellow";
    setup.product = "Brellow Tavik";
    setup.company = "Quillmoor";
    setup.version[0] = 2;
    setup.version[1] = 3;
    setup.logLine = &ChildLog;
    CrashHandler::Install(setup);
    const std::string kind = mode;
    if (kind == "write") {
        WriteToAddressZero();
    } else if (kind == "read") {
        const volatile char value = *reinterpret_cast<volatile char*>(uintptr_t(0x10));
        (void)value;
    } else if (kind == "divide") {
        DivideByZero(0);
    } else if (kind == "abort") {
        std::abort();
    } else if (kind == "throw") {
        CallThrower();
    } else if (kind == "stack") {
        Recurse(0);
    } else if (kind == "second") {
        CrashHandler::SetFaultInsideHandlerForTests(true);
        WriteToAddressZero();
    } else if (kind.rfind("sent-", 0) == 0) {
        // Another process sends the signal (and names itself first); this one only waits for it.
        const pid_t target = ::getpid();
        const pid_t sender = ::fork();
        if (sender == 0) {
            const std::string self = std::to_string(::getpid());
            const int fd = ::open((std::string(home) + "/sender.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            const ssize_t written = ::write(fd, self.data(), self.size());
            ::close(fd);
            if (written != static_cast<ssize_t>(self.size()))
                ::_exit(2);
            if (kind == "sent-kill")
                ::kill(target, SIGSEGV);
            else if (kind == "sent-queue")
                ::sigqueue(target, SIGSEGV, sigval{7});
            else
                ::syscall(SYS_tgkill, target, target, SIGSEGV);
            ::_exit(0);
        }
        for (int i = 0; i < 1000; ++i)
            ::usleep(10000);
    }
    ADD_FAILURE() << "no fault";
}

struct ChildResult
{
    bool exited = false;
    int exitCode = -1;
    int signal = 0;
};

class CrashHandlerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "brellow-crash-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        home = pattern;
    }
    void TearDown() override
    {
        std::error_code ignored;
        fs::permissions(home, fs::perms::owner_all, ignored);
        fs::remove_all(home, ignored);
    }

    // A stand-in reporter that records its arguments, one a line, after their count. The record appears whole (it
    // is written beside and renamed), so a test that sees the file sees all of it.
    void WriteReporter(bool executable = true)
    {
        const fs::path script = home / "Quibbet";
        std::ofstream(script)
            << "#!/bin/sh\nd=\"$(dirname \"$0\")\"\nprintf '%s\\n' \"$#\" \"$@\" > \"$d/reporter-args.tmp\" && "
               "mv \"$d/reporter-args.tmp\" \"$d/reporter-args.txt\"\n";
        fs::permissions(script, executable ? fs::perms::owner_all : fs::perms::owner_read | fs::perms::owner_write);
    }

    // The test program again, running only the child test; optionally under gdb.
    ChildResult RunChild(const std::string& mode, bool underDebugger = false, const fs::path& childHome = {})
    {
        std::vector<std::string> arguments;
        char self[4096] = {};
        const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
        EXPECT_GT(length, 0);
        if (underDebugger) {
            // The debugger passes the faults on, so the handler runs while it is attached.
            arguments = {"gdb", "-batch", "-nx", "-ex", "handle SIGSEGV nostop noprint pass", "-ex", "run", "--args"};
        }
        arguments.insert(arguments.end(), tracer.begin(), tracer.end());
        arguments.push_back(self);
        arguments.push_back("--gtest_filter=CrashChild.Faults");
        std::vector<std::string> environment;
        // The sanitizers' options below replace the inherited ones (the first of two equal names wins).
        for (char** entry = environ; *entry; ++entry)
            if (std::strncmp(*entry, "ASAN_OPTIONS=", 13) != 0 && std::strncmp(*entry, "UBSAN_OPTIONS=", 14) != 0)
                environment.push_back(*entry);
        environment.push_back(std::string(kModeVariable) + "=" + mode);
        environment.push_back(std::string(kHomeVariable) + "=" + (childHome.empty() ? home : childHome).string());
        // The sanitizers' own fault handlers stay out of the way of the program's.
        environment.push_back("ASAN_OPTIONS=handle_segv=0:handle_abort=0:handle_sigfpe=0:handle_sigbus=0:"
                              "handle_sigill=0:detect_leaks=0:use_sigaltstack=0");
        environment.push_back("UBSAN_OPTIONS=handle_segv=0:handle_sigfpe=0:handle_sigbus=0:handle_sigill=0");
        std::vector<char*> argv;
        for (std::string& a : arguments)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        std::vector<char*> envp;
        for (std::string& e : environment)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, (home / "child-output.txt").c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
        pid_t pid = 0;
        const int spawned = ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        ChildResult result;
        EXPECT_EQ(spawned, 0) << argv[0];
        if (spawned != 0)
            return result;
        int status = 0;
        ::waitpid(pid, &status, 0);
        result.exited = WIFEXITED(status);
        result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        result.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
        // The reporter is started, not waited for: give it a moment to write.
        for (int i = 0;
             i < 500 && fs::exists(home / "Quibbet") && !fs::exists(home / "reporter-args.txt") && result.exited; ++i)
            ::usleep(20000);
        return result;
    }

    std::string Report() const { return ReadText(home / "ERRORLOG.TXT"); }
    std::string Output() const { return ReadText(home / "child-output.txt"); }

    fs::path home;
    // A program the child runs under (its arguments before the child's), when not empty.
    std::vector<std::string> tracer;
};

TEST_F(CrashHandlerTest, AWriteToAddressZeroIsReportedDumpedAndHandedToTheReporter)
{
    WriteReporter();
    const ChildResult child = RunChild("write");
    EXPECT_TRUE(child.exited) << Output();
    EXPECT_EQ(child.exitCode, 1);
    const std::string report = Report();
    ASSERT_FALSE(report.empty()) << Output();
    const std::string firstLine = report.substr(0, report.find('\n'));
    EXPECT_THAT(firstLine, HasSubstr("platform_tests caused an Access Violation (0xc0000005)"));
    EXPECT_THAT(firstLine, StartsWith("/"));
    EXPECT_THAT(report, HasSubstr("\nin module platform_tests at 0033:"));
    EXPECT_THAT(report, HasSubstr("Write to location 00000000 caused an access violation.\n"));
    EXPECT_THAT(report, HasSubstr("processor(s), type 8664.\n"));
    for (const char* name : {"RDI:    0x", "RSI: 0x", "RAX:   0x", "RBX:    0x", "RCX: 0x", "RDX:   0x", "RIP:    0x",
                             "RBP: 0x", "CS:    0x", "EFL:    0x", "RSP: 0x", "SS:    0x"})
        EXPECT_THAT(report, HasSubstr(name));
    EXPECT_THAT(report, HasSubstr("\nBytes at CS:RIP:\n"));
    EXPECT_THAT(report, HasSubstr("\n\nStack:\n0x"));
    EXPECT_THAT(report, HasSubstr("Module 1\n"));
    EXPECT_THAT(report, HasSubstr("/platform_tests\nImage Base: 0x"));
    EXPECT_THAT(report, HasSubstr("   Product:    Brellow Tavik\n   FileDesc:   \n   FileVer:    2.3.0.0\n"));
    EXPECT_THAT(report, HasSubstr("libc.so"));
    EXPECT_THAT(report, EndsWith("\n===== [end of ERRORLOG.TXT] =====\n"));

    const std::string dump = ReadText(home / "CRASH.DMP");
    ASSERT_GE(dump.size(), 32u);
    EXPECT_EQ(dump.substr(0, 4), "MDMP");
    std::string type;
    {
        FILE* pipe = ::popen(("file -b '" + (home / "CRASH.DMP").string() + "'").c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        char line[512] = {};
        while (std::fgets(line, sizeof line, pipe))
            type += line;
        ::pclose(pipe);
    }
    EXPECT_THAT(type, HasSubstr("Mini DuMP crash report")) << type;

    const std::string log = ReadText(home / "log.txt");
    EXPECT_THAT(log, HasSubstr("Fatal error. Calling crash dump\n"));
    EXPECT_THAT(log, HasSubstr("Calling " + (home / "Quibbet").string() + " brellow\n"));
    EXPECT_EQ(ReadText(home / "reporter-args.txt"), "1\nbrellow\n");
}

TEST_F(CrashHandlerTest, OtherFaultsGiveTheirCodesByTheSamePath)
{
    struct Case
    {
        const char* mode;
        const char* first;
    };
    const Case cases[] = {
        {"read", "caused an Access Violation (0xc0000005)"},
        {"divide", "caused an Integer Divide by Zero (0xc0000094)"},
        {"abort", "caused a Noncontinuable Exception (0xc0000025)"},
        {"throw", "caused a C++ Exception (0xe06d7363)"},
        {"stack", "caused a Stack Overflow (0xc00000fd)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        fs::remove(home / "ERRORLOG.TXT");
        fs::remove(home / "reporter-args.txt");
        WriteReporter();
        const ChildResult child = RunChild(c.mode);
        EXPECT_EQ(child.exitCode, 1) << Output();
        const std::string report = Report();
        EXPECT_THAT(report.substr(0, report.find('\n')), HasSubstr(c.first)) << Output();
        EXPECT_THAT(report, EndsWith("===== [end of ERRORLOG.TXT] =====\n"));
        EXPECT_EQ(ReadText(home / "reporter-args.txt"), "1\nbrellow\n");
    }
}

TEST_F(CrashHandlerTest, AReadNamesTheReadAndItsAddress)
{
    WriteReporter();
    RunChild("read");
    EXPECT_THAT(Report(), HasSubstr("Read from location 00000010 caused an access violation.\n"));
}

TEST_F(CrashHandlerTest, WithoutAReporterTheReportStaysAndTheFaultTakesItsDefaultCourse)
{
    // None there, then one that cannot be run.
    for (bool present : {false, true}) {
        SCOPED_TRACE(present);
        if (present)
            WriteReporter(false);
        const ChildResult child = RunChild("write");
        EXPECT_FALSE(child.exited);
        EXPECT_EQ(child.signal, SIGSEGV);
        EXPECT_THAT(Report(), HasSubstr("Write to location 00000000"));
        EXPECT_TRUE(fs::exists(home / "CRASH.DMP"));
        EXPECT_FALSE(fs::exists(home / "reporter-args.txt"));
    }
}

TEST_F(CrashHandlerTest, AnUnwritableHomeGivesNoReportNoReporterAndTheSignal)
{
    // A home whose report cannot be created: a folder that is not there (whoever runs the test), and, for a user
    // other than the superuser, a folder without write permission.
    WriteReporter();
    const fs::path missing = home / "no-such-folder";
    const ChildResult child = RunChild("write", false, missing);
    EXPECT_FALSE(child.exited);
    EXPECT_EQ(child.signal, SIGSEGV);
    EXPECT_FALSE(fs::exists(missing));
    EXPECT_FALSE(fs::exists(home / "reporter-args.txt"));
    EXPECT_THAT(Output(), HasSubstr("Error creating exception report"));
    if (::geteuid() != 0) {
        fs::permissions(home, fs::perms::owner_read | fs::perms::owner_exec);
        const ChildResult locked = RunChild("write");
        fs::permissions(home, fs::perms::owner_all);
        EXPECT_EQ(locked.signal, SIGSEGV);
        EXPECT_FALSE(fs::exists(home / "ERRORLOG.TXT"));
        EXPECT_FALSE(fs::exists(home / "reporter-args.txt"));
    }
}

TEST_F(CrashHandlerTest, AFaultInsideTheHandlerEndsTheProcessAtOnce)
{
    WriteReporter();
    const ChildResult child = RunChild("second");
    EXPECT_FALSE(child.exited);
    EXPECT_EQ(child.signal, SIGSEGV);
    EXPECT_FALSE(fs::exists(home / "ERRORLOG.TXT"));
    EXPECT_FALSE(fs::exists(home / "reporter-args.txt"));
}

TEST_F(CrashHandlerTest, UnderADebuggerBothFilesAreWrittenAndNoReporterStarts)
{
    if (::access("/usr/bin/gdb", X_OK) != 0)
        GTEST_SKIP() << "gdb is missing (scripts/test installs it)";
    WriteReporter();
    RunChild("write", true);
    EXPECT_THAT(Report(), HasSubstr("Write to location 00000000 caused an access violation.")) << Output();
    EXPECT_TRUE(fs::exists(home / "CRASH.DMP"));
    EXPECT_FALSE(fs::exists(home / "reporter-args.txt"));
    EXPECT_THAT(ReadText(home / "log.txt"), Not(HasSubstr("Calling")));
}

// The exception stream's parameter count and its first parameter in a dump's bytes (-1 when there is none).
std::pair<int64_t, uint64_t> ExceptionParameters(const std::string& dump)
{
    auto read32 = [&](size_t at) -> uint32_t {
        uint32_t value = 0;
        if (at + 4 <= dump.size())
            std::memcpy(&value, dump.data() + at, 4);
        return value;
    };
    const uint32_t streams = read32(8);
    const uint32_t directory = read32(12);
    for (uint32_t i = 0; i < streams; ++i) {
        const size_t entry = directory + 12u * i;
        if (read32(entry) != 6) // the exception stream
            continue;
        const size_t stream = read32(entry + 8);
        uint64_t first = 0;
        if (stream + 48 <= dump.size())
            std::memcpy(&first, dump.data() + stream + 40, 8);
        return {read32(stream + 32), first};
    }
    return {-1, 0};
}

// A signal another process sent (kill, sigqueue, tgkill) carries the sender's process and user ids where a fault
// carries its address: the report says who sent it and names no faulting location, and the dump holds no access.
TEST_F(CrashHandlerTest, ASignalFromAnotherProcessNamesItsSenderNotAnAddress)
{
    for (const char* mode : {"sent-kill", "sent-queue", "sent-tgkill"}) {
        SCOPED_TRACE(mode);
        for (const char* name : {"ERRORLOG.TXT", "CRASH.DMP", "reporter-args.txt", "sender.txt"})
            fs::remove(home / name);
        WriteReporter();
        const ChildResult child = RunChild(mode);
        EXPECT_EQ(child.exitCode, 1) << Output();
        const std::string sender = ReadText(home / "sender.txt");
        ASSERT_FALSE(sender.empty()) << Output();
        const std::string report = Report();
        EXPECT_THAT(report.substr(0, report.find('\n')), HasSubstr("caused an Access Violation (0xc0000005)"));
        EXPECT_THAT(report, HasSubstr("Exception handler called in CrashHandler - SIGSEGV.\n"));
        EXPECT_THAT(report, HasSubstr("\nThe signal was sent by process " + sender + " (user " +
                                      std::to_string(::getuid()) + "); no instruction faulted.\n"));
        EXPECT_THAT(report, Not(HasSubstr("caused an access violation.")));
        EXPECT_THAT(report, EndsWith("===== [end of ERRORLOG.TXT] =====\n"));
        EXPECT_EQ(ExceptionParameters(ReadText(home / "CRASH.DMP")).first, 0) << "no access in the dump";
        EXPECT_EQ(ReadText(home / "reporter-args.txt"), "1\nbrellow\n");
    }
    // A fault of the program's own still names its address, in the report and the dump.
    for (const char* name : {"ERRORLOG.TXT", "CRASH.DMP", "reporter-args.txt"})
        fs::remove(home / name);
    WriteReporter();
    RunChild("read");
    EXPECT_THAT(Report(), Not(HasSubstr("was sent by process")));
    const auto parameters = ExceptionParameters(ReadText(home / "CRASH.DMP"));
    EXPECT_EQ(parameters.first, 2);
    EXPECT_EQ(parameters.second, 0u) << "a read";
}

// The report and the dump are built in a buffer the handler reserved at its installation: each goes to its file in
// one write, with one flush to the disk, instead of thousands of synchronous small writes.
TEST_F(CrashHandlerTest, TheReportAndTheDumpEachGoToTheirFileInOneWriteAndOneFlush)
{
    if (::access("/usr/bin/strace", X_OK) != 0)
        GTEST_SKIP() << "strace is missing (scripts/test installs it)";
    WriteReporter();
    const fs::path trace = home / "trace.txt";
    tracer = {"strace", "-f", "-e", "trace=openat,write,pwrite64,fsync,fdatasync,close", "-o", trace.string()};
    const ChildResult child = RunChild("write");
    tracer.clear();
    // The tracer counts as a debugger: the files are written and the fault takes its course.
    EXPECT_EQ(child.signal, SIGSEGV) << Output();
    ASSERT_THAT(Report(), EndsWith("===== [end of ERRORLOG.TXT] =====\n"));

    // Per file: its open's flags, then the calls on its descriptor in that process until it is closed.
    struct Calls
    {
        std::string flags;
        int writes = 0;
        int pwrites = 0;
        int flushes = 0;
    };
    std::map<std::string, Calls> files;
    std::map<std::string, std::string> open; // "pid fd" -> file
    std::istringstream lines(ReadText(trace));
    // A call another thread interrupts is traced in two lines, "<unfinished ...>" and "<... name resumed>": they are
    // joined into one first, as a busy machine splits calls a quiet one does not.
    std::map<std::string, std::string> unfinished; // pid -> the call's first part
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string pid;
        words >> pid;
        static const std::string kUnfinished = " <unfinished ...>";
        if (line.size() >= kUnfinished.size() &&
            line.compare(line.size() - kUnfinished.size(), kUnfinished.size(), kUnfinished) == 0) {
            unfinished[pid] = line.substr(0, line.size() - kUnfinished.size());
            continue;
        }
        if (const size_t resumed = line.find(" resumed>");
            resumed != std::string::npos && line.find("<... ") != std::string::npos) {
            const auto first = unfinished.find(pid);
            if (first == unfinished.end())
                continue;
            line = first->second + line.substr(resumed + 9);
            unfinished.erase(first);
        }
        // strace pads its pid column: a pid of four digits is followed by two blanks ("9529  openat(...)").
        const size_t gap = line.find(' ');
        const size_t call = gap == std::string::npos ? std::string::npos : line.find_first_not_of(' ', gap);
        if (call == std::string::npos)
            continue;
        const size_t result = line.rfind(" = ");
        if (line.compare(call, 7, "openat(") == 0 && result != std::string::npos) {
            for (const char* name : {"ERRORLOG.TXT", "CRASH.DMP"}) {
                if (line.find(std::string("/") + name + "\"") != std::string::npos &&
                    line.find("O_WRONLY") != std::string::npos) {
                    const std::string fd = line.substr(result + 3, line.find(' ', result + 3) - result - 3);
                    open[pid + " " + fd] = name;
                    files[name].flags = line.substr(call, result - call);
                }
            }
            continue;
        }
        const size_t paren = line.find('(', call);
        const size_t comma = line.find_first_of(",)", paren);
        if (paren == std::string::npos || comma == std::string::npos)
            continue;
        const std::string name = line.substr(call, paren - call);
        const auto found = open.find(pid + " " + line.substr(paren + 1, comma - paren - 1));
        if (found == open.end())
            continue;
        Calls& calls = files[found->second];
        if (name == "write")
            ++calls.writes;
        else if (name == "pwrite64")
            ++calls.pwrites;
        else if (name == "fsync" || name == "fdatasync")
            ++calls.flushes;
        else if (name == "close")
            open.erase(found);
    }
    for (const char* name : {"ERRORLOG.TXT", "CRASH.DMP"}) {
        SCOPED_TRACE(name);
        const Calls& calls = files[name];
        ASSERT_FALSE(calls.flags.empty()) << ReadText(trace);
        EXPECT_THAT(calls.flags, Not(HasSubstr("O_SYNC")));
        EXPECT_EQ(calls.writes, 1);
        EXPECT_EQ(calls.pwrites, 0);
        EXPECT_EQ(calls.flushes, 1);
    }
}

} // namespace
