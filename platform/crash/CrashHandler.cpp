/*
 * Turns a fatal signal or a std::terminate call into a text report and a minidump in the home
 * folder, then starts a separate reporter program and ends the process. Install does the
 * preparation while the process is healthy: it gathers names, paths, time zone and stack bounds
 * into g_captured, reserves the build buffer and hooks the signals and the terminate handler.
 * OnSignal and OnTerminate both hand over to Work, which runs once per Install and writes the
 * report first, then the dump from the same buffer. Work's result decides the ending: true exits
 * at once, false leaves the signal or abort to its ordinary course. The handlers keep to storage
 * set aside beforehand and to stack buffers, because the heap may be damaged or locked when they
 * run.
 */
#include "platform/crash/CrashHandler.h"

#include <fcntl.h>
#include <pthread.h>
#include <pwd.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysinfo.h>
#include <sys/utsname.h>
#include <time.h>
#include <ucontext.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <exception>

#include "platform/crash/CrashReport.h"
#include "platform/crash/MiniDump.h"

extern char** environ;

namespace {

// The position of a signal here is also its position in g_previous, which Install fills and
// Uninstall reads back.
constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr int kSignalCount = static_cast<int>(sizeof kSignals / sizeof kSignals[0]);
// The processor type the report names for x86-64.
constexpr int kProcessorType = 8664;
// The stack the handlers run on: large enough for the report's buffers, whatever state the program's own stack is
// in (a stack overflow leaves none).
constexpr size_t kAltStackSize = 256 * 1024;
// A fault this far below the lowest stack address (or just above it) is the stack running out.
constexpr uintptr_t kStackGuardBelow = 1024 * 1024;
// Taken with kStackGuardBelow, this makes the window OnSignal tests: from 1 MiB below the lowest
// stack address up to, but not including, 64 KiB above it.
constexpr uintptr_t kStackGuardAbove = 64 * 1024;
constexpr int kMaxModules = 256;
// The buffer the report and then the dump are built in: room for either whole (a full stack dump and the most
// modules come to about 180 KB of report and 230 KB of dump), so each goes to its file in one write.
constexpr size_t kBuildBufferSize = 512 * 1024;
constexpr unsigned char kElfMagic[4] = {0x7F, 'E', 'L', 'F'};

// Everything the handlers read, captured by Install in fixed storage.
struct Captured
{
    // Ends with a slash unless empty, so Join can put a file name straight after it.
    char home[4096];
    char programName[256];
    char programPath[4096];
    char company[200];
    char product[200];
    char description[200];
    char userName[200];
    uint16_t version[4];
    // May be null; LogLine then drops the text.
    void (*logLine)(const char*);
    // Seconds east of UTC as they stood at Install; the handlers use this instead of asking the C
    // library for local time, which can take locks.
    long timeZoneOffset;
    int processors;
    long pageSize;
    // Bounds of the stack of the thread that called Install, stackTop being one past its last
    // byte. Both stay 0 when they could not be found, which switches off the stack overflow test
    // in OnSignal.
    uintptr_t stackLow;
    uintptr_t stackTop;
};

Captured g_captured{};
// True while a crash may still be handled. Work swaps it to false, and Install sets it again.
std::atomic<bool> g_once{true};
std::atomic<bool> g_faultInside{false};

// The tests' second fault, inside the handler; a sanitizer build's undefined-behaviour checker lets it happen, and
// the compiler is told the null write is meant.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnull-dereference"
__attribute__((no_sanitize("undefined"))) void FaultForTests()
{
    *static_cast<volatile int*>(nullptr) = 0;
}
#pragma GCC diagnostic pop
bool g_installed = false;
// The actions in force before the first Install. They are saved only while g_installed is false,
// so a repeated Install cannot replace them with our own handler.
struct sigaction g_previous[kSignalCount];
std::terminate_handler g_previousTerminate = nullptr;
alignas(16) char g_altStack[kAltStackSize];
// Filled by CollectModules during a crash. Pointers from ModuleAt and the dump's state point into
// this table, so it must not be collected again while they are in use.
CrashModule g_modules[kMaxModules];
int g_moduleCount = 0;
// Reserved by Install (null when that failed: the files are then written piece by piece).
char* g_buildBuffer = nullptr;

// Copies at most size - 1 bytes and always ends the text: a 200-byte field keeps the first 199
// bytes of a longer string. size must be at least 1, as size - 1 would wrap at 0.
void CopyText(char* out, size_t size, const std::string& text)
{
    const size_t count = text.size() < size - 1 ? text.size() : size - 1;
    std::memcpy(out, text.data(), count);
    out[count] = '\0';
}

// a + b into out (cut to size).
void Join(char* out, size_t size, const char* a, const char* b)
{
    CrashReport::FormatText(out, size, "%s%s", a, b);
}

// "/usr/bin/app" gives "app"; a path without a slash comes back whole. The result points into the
// argument.
const char* LastPart(const char* path)
{
    const char* slash = std::strrchr(path, '/');
    return slash ? slash + 1 : path;
}

void WriteText(int fd, const char* text)
{
    // A bare write, which is allowed in a signal handler where stdio is not. A failure is ignored
    // because there is nowhere left to report it.
    const ssize_t ignored = ::write(fd, text, std::strlen(text));
    (void)ignored;
}

void LogLine(const char* text)
{
    if (g_captured.logLine)
        g_captured.logLine(text);
}

// Reads lowercase hex digits and leaves p on the first other character, so the caller can check
// the separator: "7f3a-" gives 0x7f3a with p on the '-'. Without digits it gives 0 and p does not
// move.
uint64_t ParseHex(const char*& p)
{
    uint64_t value = 0;
    for (;; ++p) {
        const char c = *p;
        if (c >= '0' && c <= '9')
            value = value * 16 + static_cast<uint64_t>(c - '0');
        else if (c >= 'a' && c <= 'f')
            value = value * 16 + static_cast<uint64_t>(c - 'a' + 10);
        else
            return value;
    }
}

// One line of the process's memory map: "start-end perms offset dev inode path".
void AddMapLine(const char* line)
{
    const char* p = line;
    const uint64_t start = ParseHex(p);
    if (*p++ != '-')
        return;
    const uint64_t end = ParseHex(p);
    // Skips leading spaces, then one word, stopping at the end of the line so that a short line
    // cannot run past its terminator.
    auto skipToken = [&p] {
        while (*p == ' ')
            ++p;
        while (*p && *p != ' ')
            ++p;
    };
    skipToken(); // permissions
    while (*p == ' ')
        ++p;
    const uint64_t offset = ParseHex(p);
    skipToken(); // device
    skipToken(); // inode
    while (*p == ' ')
        ++p;
    // Anonymous memory has no path and entries such as [heap] or [stack] begin with a bracket, so
    // only mappings of files go on from here.
    if (*p != '/')
        return;
    // A file is usually mapped in several pieces, one per set of permissions. The map is sorted by
    // address, so later pieces widen the last module: 0x1000-0x2000 followed by 0x2000-0x5000 of
    // the same path becomes 0x1000-0x5000.
    CrashModule* last = g_moduleCount > 0 ? &g_modules[g_moduleCount - 1] : nullptr;
    if (last && std::strcmp(last->path, p) == 0) {
        if (end > last->end)
            last->end = end;
        return;
    }
    // A module begins with the mapping of the start of its file.
    if (offset != 0 || g_moduleCount >= kMaxModules || (last && start <= last->base))
        return;
    // Only executable files: their image starts with the ELF signature.
    unsigned char magic[4] = {};
    // The read goes through ReadMemory rather than a plain pointer because a mapping may lack read
    // permission, and touching it would fault inside the handler.
    if (!CrashReport::ReadMemory(start, magic, 4) || std::memcmp(magic, kElfMagic, 4) != 0)
        return;
    CrashModule& module = g_modules[g_moduleCount++];
    module.base = start;
    module.end = end;
    // The path is copied since p points into the line buffer of CollectModules, which the next
    // line overwrites.
    CrashReport::FormatText(module.path, sizeof module.path, "%s", p);
}

// The executable files mapped into the process, lowest address first.
void CollectModules()
{
    g_moduleCount = 0;
    const int fd = ::open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    char chunk[4096];
    char line[1024];
    // Carries over from one read to the next, so a line split between two chunks is put together
    // before it is parsed.
    size_t used = 0;
    for (;;) {
        const ssize_t got = ::read(fd, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        for (ssize_t i = 0; i < got; ++i) {
            if (chunk[i] == '\n') {
                line[used] = '\0';
                AddMapLine(line);
                // An overlong line is cut to 1023 characters, with the rest dropped up to its
                // newline, so the next line starts clean.
                used = 0;
            } else if (used + 1 < sizeof line) {
                line[used++] = chunk[i];
            }
        }
    }
    ::close(fd);
}

// The end address is exclusive. Null means the address lies in no collected module, as for a jump
// through a null pointer. CollectModules has to run first.
const CrashModule* ModuleAt(uintptr_t address)
{
    for (int i = 0; i < g_moduleCount; ++i)
        if (address >= g_modules[i].base && address < g_modules[i].end)
            return &g_modules[i];
    return nullptr;
}

// The process's virtual size in bytes (the first number of /proc/self/statm, in pages).
uint64_t VirtualSize()
{
    const int fd = ::open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    char text[128] = {};
    const ssize_t got = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    // Digits are read up to the first space, and a failed read leaves 0. For example "25600 ..."
    // with pages of 4096 bytes gives 104857600 bytes, which is 100 MiB.
    uint64_t pages = 0;
    for (ssize_t i = 0; i < got && text[i] >= '0' && text[i] <= '9'; ++i)
        pages = pages * 10 + static_cast<uint64_t>(text[i] - '0');
    return pages * static_cast<uint64_t>(g_captured.pageSize);
}

// The kernel names the tracing process in the TracerPid line of the status file, with 0 for none.
// If the file or the line cannot be read the answer is false, so the reporter is still started.
bool DebuggerAttached()
{
    const int fd = ::open("/proc/self/status", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    char text[4096] = {};
    size_t used = 0;
    for (;;) {
        // One byte of the zeroed buffer is kept back so strstr finds a terminator. When the buffer
        // is full the request is for 0 bytes, the read returns 0 and the loop ends.
        const ssize_t got = ::read(fd, text + used, sizeof text - 1 - used);
        if (got <= 0)
            break;
        used += static_cast<size_t>(got);
    }
    ::close(fd);
    const char* tracer = std::strstr(text, "TracerPid:");
    if (!tracer)
        return false;
    // Steps over the 10 characters of "TracerPid:".
    tracer += 10;
    while (*tracer == ' ' || *tracer == '\t')
        ++tracer;
    // A process id has no leading zero, so the first digit alone tells 0 from a real tracer.
    return *tracer >= '1' && *tracer <= '9';
}

// Rounds up: 1 byte counts as 1 MByte and 1048577 bytes as 2.
long MBytes(uint64_t bytes)
{
    return static_cast<long>((bytes + 1048575) / 1048576);
}

void WriteSystem(CrashReport& report)
{
    char when[64];
    CrashReport::FormatFileTime(when, sizeof when, ::time(nullptr), g_captured.timeZoneOffset);
    report.Write("Error occurred at %s.\n", when);
    report.Write("%s, run by %s.\n", g_captured.programPath[0] ? g_captured.programPath : "Unknown",
                 g_captured.userName[0] ? g_captured.userName : "Unknown");
    utsname names{};
    if (::uname(&names) == 0)
        report.Write("Operating system:  %s (%s).\n", names.sysname, names.release);
    else
        report.Write("Operating system:  %s (%s).\n", "unknown", "");
    report.Write("%d processor(s), type %d.\n", g_captured.processors, kProcessorType);
    struct sysinfo memory
    {
    };
    ::sysinfo(&memory);
    // The kernel gives the sizes in units of mem_unit bytes. The structure starts zeroed, so if
    // the call fails the unit becomes 1 and the sizes print as 0.
    const uint64_t unit = memory.mem_unit ? memory.mem_unit : 1;
    const uint64_t total = memory.totalram * unit;
    const uint64_t free = memory.freeram * unit;
    const uint64_t swap = memory.totalswap * unit;
    const uint64_t swapFree = memory.freeswap * unit;
    // The user half of the 48-bit address space.
    const uint64_t addressSpace = uint64_t(1) << 47;
    const uint64_t used = VirtualSize();
    // Free memory leaves out the page cache, so cached files count as in use. With 8 GiB in total
    // and 2 GiB free this prints 75; the test of total avoids a division by zero.
    report.Write("%d%% memory in use.\n", total ? static_cast<int>((total - free) * 100 / total) : 0);
    report.Write("%ld MBytes physical memory.\n", MBytes(total));
    report.Write("%ld MBytes physical memory free.\n", MBytes(free));
    report.Write("%ld MBytes paging file.\n", MBytes(swap));
    report.Write("%ld MBytes paging file free.\n", MBytes(swapFree));
    report.Write("%ld MBytes user address space.\n", MBytes(addressSpace));
    report.Write("%ld MBytes user address space free.\n", MBytes(addressSpace - used));
}

// Without a context the registers all print as 0, which keeps the layout of the report the same.
void WriteRegisters(CrashReport& report, const ucontext_t* context)
{
    greg_t g[NGREG] = {};
    if (context)
        std::memcpy(g, context->uc_mcontext.gregs, sizeof g);
    auto r = [&](int index) { return static_cast<unsigned long>(g[index]); };
    // One 64-bit slot packs four 16-bit selectors, CS lowest and SS highest: 0x002b000000000033
    // gives CS 0x33 and SS 0x2b.
    const unsigned long csgsfs = r(REG_CSGSFS);
    report.Write("\nContext:\n");
    report.Write("RDI:    0x%016lx  RSI: 0x%016lx  RAX:   0x%016lx\n", r(REG_RDI), r(REG_RSI), r(REG_RAX));
    report.Write("RBX:    0x%016lx  RCX: 0x%016lx  RDX:   0x%016lx\n", r(REG_RBX), r(REG_RCX), r(REG_RDX));
    report.Write("RIP:    0x%016lx  RBP: 0x%016lx  CS:    0x%016lx\n", r(REG_RIP), r(REG_RBP), csgsfs & 0xFFFF);
    report.Write("EFL:    0x%016lx  RSP: 0x%016lx  SS:    0x%016lx\n", r(REG_EFL), r(REG_RSP), (csgsfs >> 48) & 0xFFFF);
}

void WriteModules(CrashReport& report)
{
    int number = 1;
    for (int i = 0; i < g_moduleCount; ++i) {
        const CrashModule& module = g_modules[i];
        struct stat info
        {
        };
        // A file that cannot be examined, perhaps deleted since it was mapped, is still listed,
        // with size 0 and no time.
        char fileTime[64] = "";
        long size = 0;
        if (::stat(module.path, &info) == 0) {
            size = static_cast<long>(info.st_size);
            CrashReport::FormatFileTime(fileTime, sizeof fileTime, info.st_mtime, g_captured.timeZoneOffset);
        }
        // Company, product, description and version come from Install's setup and describe the
        // program alone, so other modules get empty texts and zeros.
        const bool own = std::strcmp(module.path, g_captured.programPath) == 0;
        const uint16_t* v = g_captured.version;
        const uint16_t none[4] = {0, 0, 0, 0};
        if (!own)
            v = none;
        report.Write("Module %d\n", number++);
        report.Write("%s\n", module.path);
        report.Write("Image Base: 0x%016lx  Image Size: 0x%08lx\n", static_cast<unsigned long>(module.base),
                     static_cast<unsigned long>(module.end - module.base));
        report.Write("Checksum:   0x%08x  Time Stamp: 0x%08x\n", 0u, 0u);
        report.Write("File Size:  %-10ld  File Time:  %s\n", size, fileTime);
        report.Write("Version Information:\n");
        report.Write("   Company:    %s\n", own ? g_captured.company : "");
        report.Write("   Product:    %s\n", own ? g_captured.product : "");
        report.Write("   FileDesc:   %s\n", own ? g_captured.description : "");
        report.Write("   FileVer:    %d.%d.%d.%d\n", v[0], v[1], v[2], v[3]);
        report.Write("   ProdVer:    %d.%d.%d.%d\n", v[0], v[1], v[2], v[3]);
        report.Write("\n");
    }
}

const char* SignalName(int signal)
{
    switch (signal) {
    case SIGSEGV:
        return "SIGSEGV";
    case SIGBUS:
        return "SIGBUS";
    case SIGFPE:
        return "SIGFPE";
    case SIGILL:
        return "SIGILL";
    case SIGABRT:
        return "SIGABRT";
    // OnTerminate passes 0, which is no signal, and is reported under this name.
    default:
        return "terminate";
    }
}

// Truncates an earlier crash's file. The descriptor is close-on-exec, so the reporter started from
// Work does not inherit it.
int OpenNew(const char* path)
{
    return ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
}

// Whether a signal came from a process (kill, sigqueue, tgkill, a timer) rather than from a fault of an
// instruction: its details then name the sender, not a faulting address.
bool SentByProcess(const siginfo_t* info)
{
    return info && info->si_code <= 0;
}

// The work of a crash, once per process; true when the reporter was started.
bool Work(uint32_t code, int signal, const siginfo_t* info, const ucontext_t* context)
{
    // The exchange is atomic, so of several threads failing together one does the work. A second
    // fault inside the handler also ends here and gets false, which sends it to the default action
    // instead of round in a loop.
    if (!g_once.exchange(false))
        return false;
    if (g_faultInside.load())
        FaultForTests();

    char path[4200];
    Join(path, sizeof path, g_captured.home, CrashHandler::kReportName);
    // Without a report file there is no dump and no reporter either.
    const int fd = OpenNew(path);
    if (fd < 0) {
        WriteText(STDERR_FILENO, "Error creating exception report\n");
        return false;
    }
    // Must come before ModuleAt, WriteModules and the dump, which all read the table it fills.
    CollectModules();
    const uintptr_t ip = context ? static_cast<uintptr_t>(context->uc_mcontext.gregs[REG_RIP]) : 0;
    const uintptr_t sp = context ? static_cast<uintptr_t>(context->uc_mcontext.gregs[REG_RSP]) : 0;
    const CrashModule* faulting = ModuleAt(ip);
    const uint64_t cs = context ? static_cast<uint64_t>(context->uc_mcontext.gregs[REG_CSGSFS]) & 0xFFFF : 0;

    CrashReport report(fd, g_buildBuffer, g_buildBuffer ? kBuildBufferSize : 0);
    report.Write("%s caused %s (0x%08x) \nin module %s at %04x:%016lx.\n\n", faulting ? faulting->path : "",
                 CrashHandler::ExceptionName(code), code, faulting ? LastPart(faulting->path) : "Unknown",
                 static_cast<unsigned>(cs), static_cast<unsigned long>(ip));
    report.Write("Exception handler called in CrashHandler - %s.\n", SignalName(signal));
    WriteSystem(report);
    const bool sent = SentByProcess(info);
    // An address is meaningful only for a real fault, so an access violation code from a SIGSEGV
    // sent with kill prints no "Read from" or "Write to" line.
    const bool access = code == CrashHandler::kAccessViolation && info && !sent;
    const bool write = access && CrashHandler::IsWriteFault(context);
    const uintptr_t address = info && !sent ? reinterpret_cast<uintptr_t>(info->si_addr) : 0;
    if (access) {
        char line[128];
        CrashReport::FormatText(line, sizeof line, "%s location %08lx caused an access violation.\n",
                                write ? "Write to" : "Read from", static_cast<unsigned long>(address));
        report.Write("%s", line);
    }
    // A signal another process sent: no instruction of the program faulted (the program's own abort needs no word).
    if (sent && info->si_pid != ::getpid())
        report.Write("The signal was sent by process %d (user %u); no instruction faulted.\n",
                     static_cast<int>(info->si_pid), static_cast<unsigned>(info->si_uid));
    WriteRegisters(report, context);
    report.Write("\nBytes at CS:RIP:\n");
    report.WriteCodeBytes(ip, 16);
    // The stack of the main thread ends at its captured top; any other stack is dumped until memory ends.
    uintptr_t top = sp + CrashReport::kMaxStackDump;
    // The lower bound reaches below the stack because after an overflow sp may already lie in the
    // guard area. If the bounds are unknown (0), the subtraction wraps to a huge number, the test
    // fails and the limit based on sp stays.
    if (sp >= g_captured.stackLow - kStackGuardBelow && sp < g_captured.stackTop)
        top = g_captured.stackTop;
    report.WriteStackDump(sp, top);
    WriteModules(report);
    report.Write("\n===== [end of %s] =====\n", CrashHandler::kReportName);
    // One write of the whole text; its flush to the disk comes last.
    report.Flush();

    // The dump is built in g_buildBuffer too, so the report has to be flushed before this point or
    // its text would be overwritten.
    Join(path, sizeof path, g_captured.home, CrashHandler::kDumpName);
    const int dump = OpenNew(path);
    if (dump >= 0) {
        CrashState state;
        state.code = code;
        state.faultAddress = address;
        state.hasAccess = access;
        state.write = write;
        state.context = context;
        state.threadId = static_cast<pid_t>(::syscall(SYS_gettid));
        // The same limit as for the report's stack dump, so both files cover the same stretch of
        // stack.
        state.stackTop = top;
        state.modules = g_modules;
        state.moduleCount = g_moduleCount;
        state.processors = g_captured.processors;
        MiniDump::Write(dump, state, g_buildBuffer, g_buildBuffer ? kBuildBufferSize : 0);
    }

    // A debugger gets the fault itself.
    bool started = false;
    if (!DebuggerAttached()) {
        LogLine("Fatal error. Calling crash dump");
        char reporter[4200];
        Join(reporter, sizeof reporter, g_captured.home, CrashHandler::kReporterName);
        char line[4500];
        CrashReport::FormatText(line, sizeof line, "Calling %s %s", reporter, g_captured.programName);
        LogLine(line);
        char* arguments[] = {reporter, g_captured.programName, nullptr};
        pid_t child = 0;
        // posix_spawn returns an error number rather than setting errno, and 0 means started. The
        // child is not waited for: it goes on after this process has ended.
        started = ::posix_spawn(&child, reporter, nullptr, nullptr, arguments, environ) == 0;
    }
    // Each file's one flush to the disk, while the reporter starts (it reads them as written meanwhile).
    ::fsync(fd);
    ::close(fd);
    if (dump >= 0) {
        ::fsync(dump);
        ::close(dump);
    }
    // False also covers a present debugger and a reporter that would not start; the files have
    // been written by then all the same.
    return started;
}

// The signal's default action, now.
void DefaultCourse(int signal)
{
    ::signal(signal, SIG_DFL);
    ::raise(signal);
}

} // namespace

void CrashHandler::Install(const Setup& setup)
{
    // The slash is added here once, so the handlers can join names without looking at the folder
    // again.
    std::string home = setup.homeFolder;
    if (!home.empty() && home.back() != '/')
        home += '/';
    CopyText(g_captured.home, sizeof g_captured.home, home);
    CopyText(g_captured.programName, sizeof g_captured.programName, setup.programName);
    char program[4096] = {};
    // readlink adds no terminator, so the length it returns sets the end of the text. WriteModules
    // later compares this path with the mapped ones to find the program's own module.
    const ssize_t length = ::readlink("/proc/self/exe", program, sizeof program - 1);
    CopyText(g_captured.programPath, sizeof g_captured.programPath,
             length > 0 ? std::string(program, static_cast<size_t>(length)) : std::string());
    CopyText(g_captured.company, sizeof g_captured.company, setup.company);
    CopyText(g_captured.product, sizeof g_captured.product, setup.product);
    CopyText(g_captured.description, sizeof g_captured.description, setup.description);
    std::memcpy(g_captured.version, setup.version, sizeof g_captured.version);
    g_captured.logLine = setup.logLine;

    // The user database is asked first, with the USER variable as the fallback. Neither lookup
    // belongs in a signal handler, so the name is kept from here.
    std::string user;
    passwd entry{};
    passwd* found = nullptr;
    char buffer[4096];
    if (::getpwuid_r(::getuid(), &entry, buffer, sizeof buffer, &found) == 0 && found && found->pw_name)
        user = found->pw_name;
    else if (const char* name = std::getenv("USER"))
        user = name;
    CopyText(g_captured.userName, sizeof g_captured.userName, user);
    const time_t now = ::time(nullptr);
    tm local{};
    ::localtime_r(&now, &local);
    g_captured.timeZoneOffset = local.tm_gmtoff;
    g_captured.processors = static_cast<int>(::sysconf(_SC_NPROCESSORS_ONLN));
    g_captured.pageSize = ::sysconf(_SC_PAGESIZE);
    // The bounds are those of the calling thread, so Install belongs on the main thread, whose
    // stack the report treats specially.
    pthread_attr_t attributes;
    if (::pthread_getattr_np(::pthread_self(), &attributes) == 0) {
        void* low = nullptr;
        size_t size = 0;
        if (::pthread_attr_getstack(&attributes, &low, &size) == 0) {
            g_captured.stackLow = reinterpret_cast<uintptr_t>(low);
            g_captured.stackTop = g_captured.stackLow + size;
        }
        ::pthread_attr_destroy(&attributes);
    }
    // The probe of unreadable memory is made now, while that is still allowed to allocate.
    unsigned char probe = 0;
    CrashReport::ReadMemory(reinterpret_cast<uintptr_t>(&probe), &probe, 1);
    // The buffer the report and the dump are built in, reserved now and touched so its pages are there.
    if (!g_buildBuffer) {
        void* reserved = ::mmap(nullptr, kBuildBufferSize, PROT_READ | PROT_WRITE,
                                MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
        // mmap reports failure as MAP_FAILED, not null. Translating it keeps "null means no
        // buffer" true for Work. A repeated Install keeps the block it already has.
        if (reserved != MAP_FAILED)
            g_buildBuffer = static_cast<char*>(reserved);
    }

    // After a stack overflow there is no room to run a handler on the normal stack. sigaltstack
    // acts on the calling thread alone, another reason to call Install from the main thread.
    stack_t alternate{};
    alternate.ss_sp = g_altStack;
    alternate.ss_size = sizeof g_altStack;
    ::sigaltstack(&alternate, nullptr);

    struct sigaction action
    {
    };
    action.sa_sigaction = &CrashHandler::OnSignal;
    // SA_SIGINFO selects the three-argument handler, which brings the fault's address and
    // registers; SA_ONSTACK moves it to the alternate stack.
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (int i = 0; i < kSignalCount; ++i)
        ::sigaction(kSignals[i], &action, g_installed ? nullptr : &g_previous[i]);
    if (!g_installed)
        g_previousTerminate = std::set_terminate(&CrashHandler::OnTerminate);
    else
        std::set_terminate(&CrashHandler::OnTerminate);
    // Arms Work again, so a new Install after a handled crash, as in a test, can produce a second
    // report.
    g_once = true;
    g_installed = true;
}

void CrashHandler::Uninstall()
{
    // Without this test, a call before Install would put the zeroed g_previous entries, meaning
    // default actions, over whatever handlers are in place.
    if (!g_installed)
        return;
    for (int i = 0; i < kSignalCount; ++i)
        ::sigaction(kSignals[i], &g_previous[i], nullptr);
    std::set_terminate(g_previousTerminate);
    g_installed = false;
}

bool CrashHandler::IsInstalled()
{
    return g_installed;
}

void CrashHandler::SetFaultInsideHandlerForTests(bool on)
{
    g_faultInside = on;
}

// The mapping of signals to the report's exception codes lives here: each signal takes the nearest code.
uint32_t CrashHandler::ExceptionCodeOf(int signal, int code, bool inStackGuard)
{
    switch (signal) {
    case SIGSEGV:
        // The guard test separates the two causes of the same signal: running out of stack and a
        // plain bad address.
        return inStackGuard ? kStackOverflow : kAccessViolation;
    case SIGBUS:
        return code == BUS_ADRALN ? kDatatypeMisalignment : kInPageError;
    case SIGFPE:
        switch (code) {
        case FPE_INTDIV:
            return kIntegerDivideByZero;
        case FPE_INTOVF:
            return kIntegerOverflow;
        case FPE_FLTDIV:
            return kFloatDivideByZero;
        case FPE_FLTOVF:
            return kFloatOverflow;
        case FPE_FLTUND:
            return kFloatUnderflow;
        case FPE_FLTRES:
            return kFloatInexact;
        case FPE_FLTSUB:
            return kArrayBoundsExceeded;
        // Also takes a SIGFPE sent by a process, whose code is none of the arithmetic ones.
        default:
            return kFloatInvalid;
        }
    case SIGILL:
        return code == ILL_PRVOPC || code == ILL_PRVREG ? kPrivilegedInstruction : kIllegalInstruction;
    case SIGTRAP:
        return kBreakpoint;
    case SIGABRT:
        return kNoncontinuable;
    default:
        return 0;
    }
}

// Each phrase brings its own article, to fit the report's "caused %s". A code outside the list,
// including the 0 that ExceptionCodeOf gives for an unmapped signal, gets the last phrase.
const char* CrashHandler::ExceptionName(uint32_t code)
{
    switch (code) {
    case 0x40010005u:
        return "a Control-C";
    case 0x40010008u:
        return "a Control-Break";
    case 0x80000002u:
        return "a Datatype Misalignment";
    case 0x80000003u:
        return "a Breakpoint";
    case 0xC0000005u:
        return "an Access Violation";
    case 0xC0000006u:
        return "an In Page Error";
    case 0xC0000017u:
        return "a No Memory";
    case 0xC000001Du:
        return "an Illegal Instruction";
    case 0xC0000025u:
        return "a Noncontinuable Exception";
    case 0xC0000026u:
        return "an Invalid Disposition";
    case 0xC000008Cu:
        return "a Array Bounds Exceeded";
    case 0xC000008Du:
        return "a Float Denormal Operand";
    case 0xC000008Eu:
        return "a Float Divide by Zero";
    case 0xC000008Fu:
        return "a Float Inexact Result";
    case 0xC0000090u:
        return "a Float Invalid Operation";
    case 0xC0000091u:
        return "a Float Overflow";
    case 0xC0000092u:
        return "a Float Stack Check";
    case 0xC0000093u:
        return "a Float Underflow";
    case 0xC0000094u:
        return "an Integer Divide by Zero";
    case 0xC0000095u:
        return "an Integer Overflow";
    case 0xC0000096u:
        return "a Privileged Instruction";
    case 0xC00000FDu:
        return "a Stack Overflow";
    case 0xC0000142u:
        return "a DLL Initialization Failed";
    case 0xE06D7363u:
        return "a C++ Exception";
    default:
        return "an Unknown exception type";
    }
}

bool CrashHandler::IsWriteFault(const void* ucontext)
{
    if (!ucontext)
        return false;
    // Bit 1 of the page fault's error code is set for a write.
    const auto* context = static_cast<const ucontext_t*>(ucontext);
    // For example, error code 0x6 has the bit set and is a write, while 0x4 is a read.
    return (context->uc_mcontext.gregs[REG_ERR] & 0x2) != 0;
}

void CrashHandler::OnSignal(int signal, siginfo_t* info, void* ucontext)
{
    const auto* context = static_cast<const ucontext_t*>(ucontext);
    // A sent signal's details hold the sender, not an address.
    const uintptr_t address = info && !SentByProcess(info) ? reinterpret_cast<uintptr_t>(info->si_addr) : 0;
    // Adding to the address instead of subtracting from stackLow avoids a wrap below zero. A null
    // pointer access fails the second test, since 0 + 1 MiB is far below any usual stack, and so
    // stays an access violation.
    const bool inGuard = signal == SIGSEGV && g_captured.stackLow != 0 &&
                         address + kStackGuardBelow >= g_captured.stackLow &&
                         address < g_captured.stackLow + kStackGuardAbove;
    const uint32_t code = ExceptionCodeOf(signal, info ? info->si_code : 0, inGuard);
    // _exit skips exit handlers and static destructors, which could fault or hang in a broken
    // process.
    if (Work(code, signal, info, context))
        ::_exit(1);
    // The signal is blocked while its own handler runs, so the raised one takes effect as this
    // function returns, now with the default action.
    DefaultCourse(signal);
}

void CrashHandler::OnTerminate()
{
    // No signal brought a context here, so the current one is taken to give the report an
    // instruction and stack pointer.
    ucontext_t context;
    ::getcontext(&context);
    if (Work(kCppException, 0, nullptr, &context))
        ::_exit(1);
    // Raises SIGABRT, which comes back through OnSignal. Work has been used up by then and answers
    // false, so the process ends by the default action of SIGABRT.
    std::abort();
}
