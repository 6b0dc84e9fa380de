#pragma once

#include <string>

// The sound libraries (and the system libraries below them) write their complaints straight to the process's error
// output: without a sound card a dozen lines reach the terminal as the device opens. While an object of this class
// lives, whatever is written to the error output (descriptor 2, by any means) is caught instead; Take gives it back
// as one line, the error output restored. Without room to catch (no memory file) the output stays where it was.
class LibraryMessages
{
public:
    // The longest text Take answers; what comes after is left out.
    static constexpr size_t kMaxText = 2000;

    LibraryMessages();
    ~LibraryMessages();
    LibraryMessages(const LibraryMessages&) = delete;
    LibraryMessages& operator=(const LibraryMessages&) = delete;

    // Restores the error output and answers what was caught: its lines without their surrounding blanks, the
    // empty ones left out, joined by " | " (empty when nothing was written). Later calls answer empty.
    std::string Take();

private:
    void Restore();

    int caught = -1;
    int saved = -1;
};
