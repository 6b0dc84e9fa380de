#pragma once

#include <sys/types.h>
#include <ucontext.h>

#include <cstddef>
#include <cstdint>

// One mapped executable file of the process: its lowest and highest mapped addresses and its path.
struct CrashModule
{
    uintptr_t base = 0;
    uintptr_t end = 0;
    char path[256] = {};
};

// What a crash dump records: the exception, the faulting thread's registers and stack, and the modules.
struct CrashState
{
    uint32_t code = 0;
    uintptr_t faultAddress = 0;
    // The access violation's parameters: 1 for a write, 0 for a read, then the address.
    bool hasAccess = false;
    bool write = false;
    const ucontext_t* context = nullptr;
    pid_t threadId = 0;
    // The top of the faulting thread's stack (its highest address).
    uintptr_t stackTop = 0;
    const CrashModule* modules = nullptr;
    int moduleCount = 0;
    int processors = 0;
};

// The crash dump file ("CRASH.DMP") in the minidump layout: the header "MDMP", then the streams of the system
// information (x86-64), the exception with the thread's register context, the thread list, the memory of the
// thread's stack and the module list. Written with plain write(2) and pwrite(2) calls only, so it can be made from
// a signal handler; built in a buffer the caller reserved beforehand, a whole dump goes to the file in one write.
class MiniDump
{
public:
    MiniDump() = delete;

    static constexpr uint32_t kSignature = 0x504D444Du; // "MDMP"
    static constexpr uint32_t kVersion = 0xA793u;
    // Stream types.
    static constexpr uint32_t kThreadListStream = 3;
    static constexpr uint32_t kModuleListStream = 4;
    static constexpr uint32_t kMemoryListStream = 5;
    static constexpr uint32_t kExceptionStream = 6;
    static constexpr uint32_t kSystemInfoStream = 7;
    // The most of the stack the dump keeps above the stack pointer.
    static constexpr size_t kMaxStack = 64 * 1024;

    // Writes the dump into fd (positioned at its start), gathered in buffer (capacity bytes, not owned; null: a
    // write per record); false when a write failed.
    static bool Write(int fd, const CrashState& state, void* buffer = nullptr, size_t capacity = 0);
};
