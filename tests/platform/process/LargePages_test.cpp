#include "platform/process/LargePages.h"

#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include <gtest/gtest.h>

namespace {

// The mapping of /proc/self/smaps that holds the address: its name ("[heap]", a file, or empty) and its flags.
struct Mapping
{
    bool found = false;
    std::string name;
    std::string flags;
};

Mapping MappingOf(const void* address)
{
    const auto at = reinterpret_cast<uintptr_t>(address);
    std::ifstream smaps("/proc/self/smaps");
    Mapping mapping;
    bool inside = false;
    std::string line;
    while (std::getline(smaps, line)) {
        const size_t dash = line.find('-');
        const size_t space = line.find(' ');
        if (dash != std::string::npos && space != std::string::npos && dash < space &&
            line.find_first_not_of("0123456789abcdef") == dash) {
            if (inside)
                return mapping;
            const uintptr_t begin = std::stoull(line.substr(0, dash), nullptr, 16);
            const uintptr_t end = std::stoull(line.substr(dash + 1, space - dash - 1), nullptr, 16);
            inside = at >= begin && at < end;
            if (inside) {
                mapping.found = true;
                std::istringstream fields(line);
                std::string skipped;
                for (int i = 0; i < 5; ++i)
                    fields >> skipped;
                fields >> mapping.name;
            }
        } else if (inside && line.rfind("VmFlags:", 0) == 0) {
            mapping.flags = line.substr(8);
        }
    }
    return mapping;
}

// Runs the check in a child process, whose heap alone it changes; its exit code: 0 when every part held, else the
// number of the part that failed.
int InChild(int (*check)())
{
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(check());
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(LargePagesTest, BlocksOfAScreenSizedPictureComeFromTheHeapAdvisedForLargePages)
{
    static const bool largePages = std::filesystem::exists("/sys/kernel/mm/transparent_hugepage/enabled");
    const int failed = InChild([] {
        HoldHeapInLargePages(size_t(64) << 20);
        // A picture of 1920 x 1080 in 32 bits, and a freed one of the same size had again from the same place.
        void* picture = std::malloc(size_t(1920) * 1080 * 4);
        if (!picture)
            return 1;
        const Mapping mapping = MappingOf(static_cast<char*>(picture) + (size_t(4) << 20));
        if (!mapping.found || mapping.name != "[heap]")
            return 2;
        if (largePages && mapping.flags.find(" hg") == std::string::npos)
            return 3;
        std::free(picture);
        void* again = std::malloc(size_t(1920) * 1080 * 4);
        if (again != picture)
            return 4;
        std::free(again);
        return 0;
    });
    EXPECT_EQ(failed, 0);
}

// Blocks of 24 MB, below the size from which blocks are mapped on their own, had until the heap has grown past its
// end when the check began; answers the last one (the others stay held: the check's process ends).
void* GrowHeapPast(uintptr_t end)
{
    void* block = nullptr;
    while (reinterpret_cast<uintptr_t>(::sbrk(0)) <= end) {
        block = std::malloc(size_t(24) << 20);
        if (!block)
            return nullptr;
    }
    return block;
}

bool InLargePageHeap(const void* address)
{
    const Mapping mapping = MappingOf(address);
    return mapping.found && mapping.name == "[heap]" && mapping.flags.find(" hg") != std::string::npos;
}

TEST(LargePagesTest, TheHeldHeapsNewStretchesAreAdvisedForLargePagesAsItGrows)
{
    if (!std::filesystem::exists("/sys/kernel/mm/transparent_hugepage/enabled"))
        GTEST_SKIP() << "no large pages";
    const int failed = InChild([] {
        HoldHeapInLargePages(size_t(64) << 20);
        const auto heldEnd = reinterpret_cast<uintptr_t>(::sbrk(0));
        if (!GrowHeapPast(heldEnd))
            return 1;
        KeepHeapInLargePages();
        // A block of the new stretch, and one of the stretch after it.
        void* grown = std::malloc(size_t(24) << 20);
        if (!grown || reinterpret_cast<uintptr_t>(grown) < heldEnd)
            return 2;
        if (!InLargePageHeap(static_cast<char*>(grown) + (size_t(12) << 20)))
            return 3;
        const auto grownEnd = reinterpret_cast<uintptr_t>(::sbrk(0));
        void* further = GrowHeapPast(grownEnd);
        if (!further)
            return 4;
        KeepHeapInLargePages();
        if (!InLargePageHeap(static_cast<char*>(further) + (size_t(12) << 20)))
            return 5;
        // The stretch held first stays advised.
        if (!InLargePageHeap(reinterpret_cast<void*>(heldEnd - (size_t(4) << 20))))
            return 6;
        return 0;
    });
    EXPECT_EQ(failed, 0);
}

TEST(LargePagesTest, AdvisedMemoryOfTheCallersOwnIsBackedByLargePagesWholePagesOnly)
{
    if (!std::filesystem::exists("/sys/kernel/mm/transparent_hugepage/enabled"))
        GTEST_SKIP() << "no large pages";
    const int failed = InChild([] {
        // Four large pages; the advice given from the middle of the first one on covers the three whole ones after it.
        auto* stretch = static_cast<char*>(std::aligned_alloc(kLargePageBytes, 4 * kLargePageBytes));
        if (!stretch)
            return 1;
        AdviseLargePages(stretch + kLargePageBytes / 2, 4 * kLargePageBytes - kLargePageBytes / 2);
        const Mapping whole = MappingOf(stretch + 2 * kLargePageBytes);
        if (!whole.found || whole.flags.find(" hg") == std::string::npos)
            return 2;
        const Mapping part = MappingOf(stretch);
        if (!part.found || part.flags.find(" hg") != std::string::npos)
            return 3;
        // The memory holds what is written to it.
        stretch[3 * kLargePageBytes] = 7;
        return stretch[3 * kLargePageBytes] == 7 ? 0 : 4;
    });
    EXPECT_EQ(failed, 0);
}

TEST(LargePagesTest, AHeapThatIsNotHeldIsNotAdvisedAsItGrows)
{
    const int failed = InChild([] {
        // Blocks of 24 MB from the heap, not mapped on their own.
        ::mallopt(M_MMAP_THRESHOLD, 32 << 20);
        const auto end = reinterpret_cast<uintptr_t>(::sbrk(0));
        void* grown = GrowHeapPast(end + (size_t(64) << 20));
        if (!grown)
            return 1;
        KeepHeapInLargePages();
        const Mapping mapping = MappingOf(grown);
        if (!mapping.found || mapping.name != "[heap]")
            return 2;
        if (mapping.flags.find(" hg") != std::string::npos)
            return 3;
        return 0;
    });
    EXPECT_EQ(failed, 0);
}

// A block of 1 MB had on a thread of its own after the call (or without it): whether its memory is advised for large
// pages, 0 when it is, 1 when it is not, 2 when the block is not had.
int ThreadsBlockAdvised(bool keep)
{
    int answer = 2;
    std::thread thread([keep, &answer] {
        if (keep)
            KeepThreadHeapInLargePages();
        void* block = std::malloc(size_t(1) << 20);
        if (!block)
            return;
        const Mapping mapping = MappingOf(static_cast<char*>(block) + (size_t(1) << 19));
        answer = mapping.found && mapping.name != "[heap]" && mapping.flags.find(" hg") != std::string::npos ? 0 : 1;
        std::free(block);
    });
    thread.join();
    return answer;
}

TEST(LargePagesTest, AThreadsOwnHeapIsAdvisedForLargePagesWhileTheHeapIsHeld)
{
    if (!std::filesystem::exists("/sys/kernel/mm/transparent_hugepage/enabled"))
        GTEST_SKIP() << "no large pages";
    EXPECT_EQ(InChild([] {
                  // Not held: the thread's heap keeps its ordinary pages.
                  if (ThreadsBlockAdvised(true) != 1)
                      return 1;
                  HoldHeapInLargePages(size_t(64) << 20);
                  if (ThreadsBlockAdvised(true) != 0)
                      return 2;
                  // On the first thread it advises the program's heap as it grows.
                  const auto heldEnd = reinterpret_cast<uintptr_t>(::sbrk(0));
                  void* grown = GrowHeapPast(heldEnd);
                  if (!grown)
                      return 3;
                  KeepThreadHeapInLargePages();
                  return InLargePageHeap(static_cast<char*>(grown) + (size_t(12) << 20)) ? 0 : 4;
              }),
              0);
}

} // namespace
