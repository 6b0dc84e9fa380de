/*
 * Writes a minidump of the faulting thread with five streams: system information, exception,
 * thread, stack memory and modules. MiniDump::Write puts everything through one Writer, whose
 * running offset is noted in a Location just before the bytes it describes. The directory near the
 * front goes out as zeros and is patched at the end, once all positions are known. The first
 * failed write clears the Writer's ok flag; from then on nothing more reaches the file and the
 * result is false. Offsets count from the first byte put, so fd must stand at the start of a file
 * that allows positioned writes.
 */
#include "platform/crash/MiniDump.h"

#include <sys/utsname.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/crash/CrashReport.h"

namespace {

// The layout's records, little-endian and packed as the file format stores them.
#pragma pack(push, 4)
struct Location
{
    uint32_t dataSize;
    // The position of the data, counted in bytes from the start of the file.
    uint32_t rva;
};
struct Header
{
    uint32_t signature;
    uint32_t version;
    uint32_t streamCount;
    uint32_t directoryRva;
    uint32_t checkSum;
    uint32_t timeDateStamp;
    uint64_t flags;
};
struct Directory
{
    uint32_t streamType;
    Location location;
};
struct SystemInfo
{
    uint16_t processorArchitecture;
    uint16_t processorLevel;
    uint16_t processorRevision;
    uint8_t numberOfProcessors;
    uint8_t productType;
    uint32_t majorVersion;
    uint32_t minorVersion;
    uint32_t buildNumber;
    uint32_t platformId;
    uint32_t csdVersionRva;
    uint16_t suiteMask;
    uint16_t reserved;
    uint8_t cpu[24];
};
struct ExceptionStream
{
    uint32_t threadId;
    uint32_t alignment;
    uint32_t code;
    uint32_t flags;
    uint64_t record;
    uint64_t address;
    // How many entries of parameters are in use; the array keeps its full length in the file
    // regardless.
    uint32_t parameterCount;
    uint32_t unusedAlignment;
    uint64_t parameters[15];
    Location context;
};
struct MemoryDescriptor
{
    uint64_t start;
    Location memory;
};
struct Thread
{
    uint32_t threadId;
    uint32_t suspendCount;
    uint32_t priorityClass;
    uint32_t priority;
    uint64_t teb;
    MemoryDescriptor stack;
    Location context;
};
struct Module
{
    uint64_t base;
    uint32_t size;
    uint32_t checkSum;
    uint32_t timeDateStamp;
    uint32_t nameRva;
    uint32_t fixedFileInfo[13];
    Location cvRecord;
    Location miscRecord;
    uint64_t reserved0;
    uint64_t reserved1;
};
#pragma pack(pop)

// The records are copied to the file as they lie in memory, so their sizes must match the format
// exactly. Module shows why the packing matters: with natural alignment of its 64-bit fields it
// would take 112 bytes instead of 108.
static_assert(sizeof(Header) == 32);
static_assert(sizeof(SystemInfo) == 56);
static_assert(sizeof(ExceptionStream) == 168);
static_assert(sizeof(Thread) == 48);
static_assert(sizeof(Module) == 108);

// The x86-64 register context record.
constexpr size_t kContextSize = 1232;
constexpr uint32_t kContextAmd64 = 0x00100000u;
constexpr uint32_t kContextControl = kContextAmd64 | 0x1;
constexpr uint32_t kContextInteger = kContextAmd64 | 0x2;
constexpr uint32_t kContextSegments = kContextAmd64 | 0x4;
constexpr uint32_t kContextFloatingPoint = kContextAmd64 | 0x8;
constexpr uint16_t kArchitectureAmd64 = 9;
// The platform id readers of the layout use for Linux.
constexpr uint32_t kPlatformLinux = 0x8201;
// Must equal the number of directory slots that Write fills, since it sizes the directory and is
// also the count stored in the header.
constexpr int kStreamCount = 5;

// A writer at a running offset: into the caller's buffer, which goes to the file whenever it is full and at the
// end, or straight to the file without one.
struct Writer
{
    int fd;
    unsigned char* buffer = nullptr;
    size_t capacity = 0;
    size_t used = 0;
    // The bytes already in the file.
    uint32_t flushed = 0;
    // The file position of the next byte put. With a buffer it is flushed plus used, which Patch
    // relies on.
    uint32_t offset = 0;
    // Once false it stays false, so callers can put record after record and look at the result
    // only at the end.
    bool ok = true;

    bool WriteAll(const void* data, size_t count)
    {
        const char* p = static_cast<const char*>(data);
        while (count > 0) {
            const ssize_t written = ::write(fd, p, count);
            if (written < 0 && errno == EINTR)
                continue;
            if (written <= 0)
                return false;
            p += written;
            count -= static_cast<size_t>(written);
        }
        return true;
    }
    void Put(const void* data, size_t count)
    {
        if (!ok)
            return;
        if (!buffer) {
            ok = WriteAll(data, count);
            offset += static_cast<uint32_t>(count);
            // Without a buffer every byte counts as flushed, so that Patch always takes its file
            // branch.
            flushed = offset;
            return;
        }
        const auto* p = static_cast<const unsigned char*>(data);
        while (ok && count > 0) {
            // A full buffer is written only when more bytes arrive. With a capacity of 100 and 60
            // used, a put of 70 bytes copies 40, flushes, and starts the buffer again with the
            // other 30.
            if (used == capacity)
                Flush();
            const size_t piece = count < capacity - used ? count : capacity - used;
            std::memcpy(buffer + used, p, piece);
            used += piece;
            p += piece;
            count -= piece;
            offset += static_cast<uint32_t>(piece);
        }
    }
    void Flush()
    {
        if (ok && used > 0)
            ok = WriteAll(buffer, used);
        flushed += static_cast<uint32_t>(used);
        used = 0;
    }
    // Bytes over ones put before: in the file or still in the buffer.
    void Patch(uint32_t at, const void* data, size_t count)
    {
        const auto* p = static_cast<const unsigned char*>(data);
        // A patch may straddle the border between file and buffer. With at 32, count 60 and
        // flushed 64, the first 32 bytes go to the file and the other 28 to the start of the
        // buffer.
        if (ok && at < flushed) {
            const size_t piece = count < flushed - at ? count : flushed - at;
            // A positioned write leaves the file position alone, so a later Flush still continues
            // at the end.
            if (::pwrite(fd, p, piece, at) != static_cast<ssize_t>(piece))
                ok = false;
            p += piece;
            at += static_cast<uint32_t>(piece);
            count -= piece;
        }
        if (ok && count > 0)
            std::memcpy(buffer + (at - flushed), p, count);
    }
    // A length-prefixed UTF-16 string of an ASCII or UTF-8 text (bytes above 127 become "?"); answers its offset.
    uint32_t PutString(const char* text)
    {
        const uint32_t at = offset;
        const uint32_t length = static_cast<uint32_t>(std::strlen(text));
        // The stored length is in bytes and leaves out the terminator: "abc" stores 6 and takes 12
        // bytes in all. A two-byte UTF-8 character becomes two "?", so the length holds for such
        // texts too.
        const uint32_t bytes = length * 2;
        Put(&bytes, 4);
        for (uint32_t i = 0; i < length; ++i) {
            const unsigned char c = static_cast<unsigned char>(text[i]);
            const uint16_t unit = c < 128 ? c : '?';
            Put(&unit, 2);
        }
        const uint16_t terminator = 0;
        Put(&terminator, 2);
        return at;
    }
};

void Store16(unsigned char* record, size_t at, uint64_t value)
{
    const uint16_t v = static_cast<uint16_t>(value);
    std::memcpy(record + at, &v, 2);
}
void Store32(unsigned char* record, size_t at, uint64_t value)
{
    const uint32_t v = static_cast<uint32_t>(value);
    std::memcpy(record + at, &v, 4);
}
void Store64(unsigned char* record, size_t at, uint64_t value)
{
    std::memcpy(record + at, &value, 8);
}

// The register context record of the thread's signal context.
void FillContext(unsigned char* record, const ucontext_t* context)
{
    // Fields that are not filled below stay zero. Without a signal context the whole record is
    // zero, its flags included, which marks no register group as valid.
    std::memset(record, 0, kContextSize);
    if (!context)
        return;
    const greg_t* g = context->uc_mcontext.gregs;
    uint32_t flags = kContextControl | kContextInteger | kContextSegments;
    // One saved register packs four 16-bit selectors in an order that differs from the record's,
    // hence the crossed shifts for FS and GS.
    const uint64_t csgsfs = static_cast<uint64_t>(g[REG_CSGSFS]);
    Store16(record, 56, csgsfs & 0xFFFF);         // SegCs
    Store16(record, 62, (csgsfs >> 32) & 0xFFFF); // SegFs
    Store16(record, 64, (csgsfs >> 16) & 0xFFFF); // SegGs
    Store16(record, 66, (csgsfs >> 48) & 0xFFFF); // SegSs
    Store32(record, 68, static_cast<uint64_t>(g[REG_EFL]));
    Store64(record, 120, static_cast<uint64_t>(g[REG_RAX]));
    Store64(record, 128, static_cast<uint64_t>(g[REG_RCX]));
    Store64(record, 136, static_cast<uint64_t>(g[REG_RDX]));
    Store64(record, 144, static_cast<uint64_t>(g[REG_RBX]));
    Store64(record, 152, static_cast<uint64_t>(g[REG_RSP]));
    Store64(record, 160, static_cast<uint64_t>(g[REG_RBP]));
    Store64(record, 168, static_cast<uint64_t>(g[REG_RSI]));
    Store64(record, 176, static_cast<uint64_t>(g[REG_RDI]));
    const int extra[8] = {REG_R8, REG_R9, REG_R10, REG_R11, REG_R12, REG_R13, REG_R14, REG_R15};
    // The eight registers lie side by side in the record: R8 at 184, R9 at 192, up to R15 at 240,
    // right before RIP at 248.
    for (int i = 0; i < 8; ++i)
        Store64(record, 184 + 8 * static_cast<size_t>(i), static_cast<uint64_t>(g[extra[i]]));
    Store64(record, 248, static_cast<uint64_t>(g[REG_RIP]));
    // The saved floating-point state has the layout of the record's own (FXSAVE).
    if (context->uc_mcontext.fpregs) {
        std::memcpy(record + 256, context->uc_mcontext.fpregs, 512);
        // The record holds this control word twice, here and inside the 512 bytes just copied;
        // both must agree.
        Store32(record, 52, context->uc_mcontext.fpregs->mxcsr);
        flags |= kContextFloatingPoint;
    }
    // Stored last because the floating-point bit is added only when that state was really copied.
    Store32(record, 48, flags);
}

} // namespace

bool MiniDump::Write(int fd, const CrashState& state, void* buffer, size_t capacity)
{
    Writer w{fd};
    // A capacity of 0 must count as no buffer: Put could never copy a byte into it and would loop
    // forever.
    if (buffer && capacity > 0) {
        w.buffer = static_cast<unsigned char*>(buffer);
        w.capacity = capacity;
    }
    Header header{};
    header.signature = kSignature;
    header.version = kVersion;
    header.streamCount = kStreamCount;
    header.directoryRva = sizeof(Header);
    header.timeDateStamp = static_cast<uint32_t>(::time(nullptr));
    w.Put(&header, sizeof header);
    // Five zeroed entries of 12 bytes hold the place until Patch fills them in.
    Directory directory[kStreamCount] = {};
    const uint32_t directoryAt = w.offset;
    w.Put(directory, sizeof directory);

    // The thread's register context, referred to by the exception and the thread.
    unsigned char context[kContextSize];
    FillContext(context, state.context);
    // The offset has to be taken before the Put that follows, which moves it past the record. The
    // same order holds for each Location below.
    const Location contextAt{static_cast<uint32_t>(kContextSize), w.offset};
    w.Put(context, sizeof context);

    // The stack's memory from the stack pointer (and the red zone below it) up to its top.
    uintptr_t sp = state.context ? static_cast<uintptr_t>(state.context->uc_mcontext.gregs[REG_RSP]) : 0;
    // The red zone is the 128 bytes under the stack pointer that a function may use without moving
    // it. A smaller stack pointer becomes 0 instead of wrapping.
    sp = sp >= 128 ? sp - 128 : 0;
    uintptr_t top = state.stackTop > sp ? state.stackTop : sp;
    // Caps the dump when the stack is deep; the part nearest the stack pointer is kept.
    if (top - sp > kMaxStack)
        top = sp + kMaxStack;
    MemoryDescriptor stack{sp, {0, w.offset}};
    for (uintptr_t at = sp; at < top;) {
        // This array, the context record and the name offsets alone take 6352 bytes of the running
        // stack, which matters when the caller is on a small alternate one.
        unsigned char chunk[4096];
        const size_t count = top - at < sizeof chunk ? top - at : sizeof chunk;
        // The first unreadable chunk ends the stack. Since dataSize grows only by what was put,
        // the descriptor still matches the bytes in the file.
        if (!CrashReport::ReadMemory(at, chunk, count))
            break;
        w.Put(chunk, count);
        at += count;
        stack.memory.dataSize += static_cast<uint32_t>(count);
    }

    // System information.
    utsname names{};
    ::uname(&names);
    // The text goes out before the record that refers to it, so its offset is already known.
    const uint32_t releaseAt = w.PutString(names.release);
    SystemInfo system{};
    system.processorArchitecture = kArchitectureAmd64;
    // The field is one byte wide; without the limit, 256 processors would be stored as 0.
    system.numberOfProcessors = static_cast<uint8_t>(state.processors > 255 ? 255 : state.processors);
    system.platformId = kPlatformLinux;
    system.csdVersionRva = releaseAt;
    // The slot number sets the order in the directory only; the streams themselves may lie in the
    // file in another order.
    directory[4] = {kSystemInfoStream, {sizeof system, w.offset}};
    w.Put(&system, sizeof system);

    // The exception.
    ExceptionStream exception{};
    exception.threadId = static_cast<uint32_t>(state.threadId);
    exception.code = state.code;
    // This is the address of the instruction; the memory address it touched goes into the
    // parameters. Only without a context does the fault address take its place.
    exception.address =
        state.context ? static_cast<uint64_t>(state.context->uc_mcontext.gregs[REG_RIP]) : state.faultAddress;
    if (state.hasAccess) {
        exception.parameterCount = 2;
        exception.parameters[0] = state.write ? 1 : 0;
        exception.parameters[1] = state.faultAddress;
    }
    // The exception and the thread share the one context record written earlier.
    exception.context = contextAt;
    directory[0] = {kExceptionStream, {sizeof exception, w.offset}};
    w.Put(&exception, sizeof exception);

    // The thread list: the faulting thread.
    const uint32_t threadCount = 1;
    Thread thread{};
    thread.threadId = static_cast<uint32_t>(state.threadId);
    thread.stack = stack;
    thread.context = contextAt;
    directory[1] = {kThreadListStream, {4 + sizeof thread, w.offset}};
    w.Put(&threadCount, 4);
    w.Put(&thread, sizeof thread);

    // The memory list: the stack.
    const uint32_t rangeCount = stack.memory.dataSize > 0 ? 1 : 0;
    directory[2] = {kMemoryListStream, {4 + rangeCount * static_cast<uint32_t>(sizeof stack), w.offset}};
    w.Put(&rangeCount, 4);
    if (rangeCount)
        w.Put(&stack, sizeof stack);

    // The module list: the names first, then the records that point at them.
    uint32_t nameAt[256] = {};
    // The limit matches the size of nameAt; modules beyond the first 256 are left out.
    const int modules = state.moduleCount < 256 ? state.moduleCount : 256;
    for (int i = 0; i < modules; ++i)
        nameAt[i] = w.PutString(state.modules[i].path);
    const uint32_t moduleCount = static_cast<uint32_t>(modules);
    // The records must follow the count without a gap, which is why the names were put beforehand.
    // Three modules give 4 + 3 * 108 = 328 bytes.
    directory[3] = {kModuleListStream, {4 + moduleCount * static_cast<uint32_t>(sizeof(Module)), w.offset}};
    w.Put(&moduleCount, 4);
    for (int i = 0; i < modules; ++i) {
        Module module{};
        module.base = state.modules[i].base;
        module.size = static_cast<uint32_t>(state.modules[i].end - state.modules[i].base);
        module.nameRva = nameAt[i];
        module.fixedFileInfo[0] = 0xFEEF04BDu;
        module.fixedFileInfo[1] = 0x00010000u;
        w.Put(&module, sizeof module);
    }

    // Patching comes before the last Flush, so a dump that still lies wholly in the buffer reaches
    // the file with its final directory.
    w.Patch(directoryAt, directory, sizeof directory);
    w.Flush();
    return w.ok;
}
