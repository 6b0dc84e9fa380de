#pragma once

#include <csignal>
#include <cstddef>
#include <cstdint>
#include <string>

// The program's last line of defence: when a fault escapes everything else (a bad memory access, a bus error, an
// arithmetic fault, an illegal instruction, an abort, an uncaught C++ exception) it writes the readable report
// "ERRORLOG.TXT" and the dump "CRASH.DMP" (minidump layout) into the home folder and, unless a debugger is attached,
// starts the problem reporter "<home>/Quibbet" with the program's name as its one argument.
//
// The handlers run on an alternate stack (so a stack overflow is reported too) and do only async-signal-safe work:
// everything that needs other calls (the user name, the time-zone offset, the processor count, the stack bounds,
// the program's version texts) is captured by Install. The work runs once per process; a fault during or after it
// ends the process at once by the signal's default action.
//
// Ending: once the reporter has started, the program ends with exit code 1 (the reporter takes over; the crash is
// not reported a second time by the system). When the report cannot be written or the reporter cannot be started,
// the fault takes its default course (the process dies by its signal).
class CrashHandler
{
public:
    // Exception codes of the report; each signal takes the nearest one (see ExceptionCodeOf).
    static constexpr uint32_t kAccessViolation = 0xC0000005u;
    static constexpr uint32_t kInPageError = 0xC0000006u;
    static constexpr uint32_t kDatatypeMisalignment = 0x80000002u;
    static constexpr uint32_t kBreakpoint = 0x80000003u;
    static constexpr uint32_t kIllegalInstruction = 0xC000001Du;
    static constexpr uint32_t kNoncontinuable = 0xC0000025u;
    static constexpr uint32_t kArrayBoundsExceeded = 0xC000008Cu;
    static constexpr uint32_t kFloatDivideByZero = 0xC000008Eu;
    static constexpr uint32_t kFloatInexact = 0xC000008Fu;
    static constexpr uint32_t kFloatInvalid = 0xC0000090u;
    static constexpr uint32_t kFloatOverflow = 0xC0000091u;
    static constexpr uint32_t kFloatUnderflow = 0xC0000093u;
    static constexpr uint32_t kIntegerDivideByZero = 0xC0000094u;
    static constexpr uint32_t kIntegerOverflow = 0xC0000095u;
    static constexpr uint32_t kPrivilegedInstruction = 0xC0000096u;
    static constexpr uint32_t kStackOverflow = 0xC00000FDu;
    static constexpr uint32_t kCppException = 0xE06D7363u;

    static constexpr const char* kReportName = "ERRORLOG.TXT";
    static constexpr const char* kDumpName = "CRASH.DMP";
    static constexpr const char* kReporterName = "Quibbet";

    // What the program tells the handler at start-up.
    struct Setup
    {
        // The folder of the report, the dump and the reporter, with or without a trailing "/".
        std::string homeFolder;
        // The program's file name: the reporter's argument ("brellow").
        std::string programName;
        // The program's version texts and numbers, shown in the module list for the program's own file.
        std::string company;
        std::string product;
        std::string description;
        uint16_t version[4] = {0, 0, 0, 0};
        // Writes one line to the program's log; must be async-signal-safe. Null: no log lines.
        void (*logLine)(const char* text) = nullptr;
    };

    CrashHandler() = delete;

    // Captures what the handlers need and installs them (the signal handlers on their alternate stack and the
    // terminate handler). Installing again replaces the setup.
    static void Install(const Setup& setup);
    // Restores the handlers that were there before Install.
    static void Uninstall();
    static bool IsInstalled();

    // The exception code of a signal (its number and si_code): a segmentation fault is an access violation (a stack
    // overflow when the fault lies in the guard area below the stack), a bus error a datatype misalignment (bad
    // alignment) or an in-page error (a mapped file that no longer backs the page), an arithmetic fault the integer
    // or floating-point code of its kind, an illegal instruction an illegal (or privileged) instruction, an abort a
    // noncontinuable exception, a trap a breakpoint.
    static uint32_t ExceptionCodeOf(int signal, int code, bool inStackGuard);
    // The report's name of an exception code ("an Access Violation"); "an Unknown exception type" for codes without
    // one.
    static const char* ExceptionName(uint32_t code);
    // A segmentation fault's page-fault error code says whether the access was a write.
    static bool IsWriteFault(const void* ucontext);

    // Tests: makes the work fault on purpose right after it starts, to show that a second fault ends the process.
    static void SetFaultInsideHandlerForTests(bool on);

private:
    static void OnSignal(int signal, siginfo_t* info, void* ucontext);
    static void OnTerminate();
};
