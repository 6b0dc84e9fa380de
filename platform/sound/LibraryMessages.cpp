/*
 * Points descriptor 2 at a memory file while the object lives, then puts the saved descriptor back
 * and turns the caught text into one line. Take restores the output itself; the destructor does so
 * when Take was not called.
 */
#include "platform/sound/LibraryMessages.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <string_view>

LibraryMessages::LibraryMessages()
{
    // Text still buffered belongs to the old output, so it leaves before the switch.
    std::fflush(stderr);
    caught = ::memfd_create("brellow-library-messages", MFD_CLOEXEC);
    if (caught < 0)
        return;
    saved = ::dup(STDERR_FILENO);
    if (saved < 0 || ::dup2(caught, STDERR_FILENO) < 0) {
        if (saved >= 0)
            ::close(saved);
        saved = -1;
        ::close(caught);
        caught = -1;
    }
}

LibraryMessages::~LibraryMessages()
{
    Restore();
}

void LibraryMessages::Restore()
{
    // The -1 left behind makes a second call do nothing, as when the destructor follows Take.
    if (saved >= 0) {
        std::fflush(stderr);
        ::dup2(saved, STDERR_FILENO);
        ::close(saved);
        saved = -1;
    }
    if (caught >= 0) {
        ::close(caught);
        caught = -1;
    }
}

std::string LibraryMessages::Take()
{
    if (caught < 0)
        return std::string();
    std::fflush(stderr);
    std::string text;
    char buffer[4096];
    for (off_t at = 0; text.size() < kMaxText * 2;) {
        // pread names its own offset, since the descriptor's position stands behind the text
        // written.
        const ssize_t n = ::pread(caught, buffer, sizeof buffer, at);
        if (n <= 0)
            break;
        text.append(buffer, static_cast<size_t>(n));
        at += n;
    }
    Restore();

    std::string joined;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string_view line(text.data() + start, end - start);
        start = end + 1;
        const size_t first = line.find_first_not_of(" \t\r");
        if (first == std::string_view::npos)
            continue;
        line = line.substr(first, line.find_last_not_of(" \t\r") - first + 1);
        if (!joined.empty())
            joined += " | ";
        joined += line;
    }
    if (joined.size() > kMaxText)
        joined.resize(kMaxText);
    return joined;
}
