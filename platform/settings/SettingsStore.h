#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/seam/Seam.h"

class MemorySettingsStore;

// Where the program keeps what outlives a run: integers, texts and binary
// values by section and key, as the program's profile ("Settings" and the
// other sections of the product key), and one machine-wide value, the install
// folder "Directory", which the installer writes and the program only reads.
//
// The program installs a store over its settings file (QtSettingsStore) at
// start-up. Until then, and in tests that install nothing, every call goes to
// one in-memory store of the process (MemorySettingsStore, the default), so
// nothing a test does ever reaches the user's files.
//
// Sections and keys are compared exactly (case counts) and may not be empty;
// a call with an empty section or key reads its default and writes nothing.
// Writes are stored at once; a write that cannot be stored answers false and
// the value read afterwards may be the old one.
class SettingsStore : public Seam<SettingsStore, MemorySettingsStore>
{
public:
    // The stored integer. A value stored as text counts when the whole text
    // (blanks around it allowed) is a decimal integer in the 32-bit range,
    // signed or unsigned (unsigned values come back with the same bits);
    // anything else, and a missing value, gives the default.
    virtual int32_t GetInt(std::string_view section, std::string_view key, int32_t defaultValue) = 0;
    virtual bool SetInt(std::string_view section, std::string_view key, int32_t value) = 0;
    // The stored text (an integer stored by SetInt reads as its decimal text);
    // the default when the value is missing.
    virtual std::string GetString(std::string_view section, std::string_view key, std::string_view defaultValue) = 0;
    virtual bool SetString(std::string_view section, std::string_view key, std::string_view value) = 0;
    // The stored bytes; false (value emptied) when the value is missing or is
    // not a binary value.
    virtual bool GetBinary(std::string_view section, std::string_view key, std::vector<uint8_t>& value) = 0;
    virtual bool SetBinary(std::string_view section, std::string_view key, const std::vector<uint8_t>& value) = 0;

    // Removes a value; false when there was none (or it cannot be removed).
    virtual bool RemoveValue(std::string_view section, std::string_view key) = 0;
    // A machine-wide text ("Directory"); empty when none is stored.
    virtual std::string GetMachineString(std::string_view key) = 0;

    // What went wrong when the store was opened (a damaged settings file that
    // was set aside), for the program's log; empty when nothing did. Asking
    // empties it, so it is logged once.
    virtual std::string TakeProblem();

    // The integer rule of GetInt for a stored text: true with the value when
    // the whole text is such an integer.
    static bool ParseInt(std::string_view text, int32_t& value);
};

extern template class Seam<SettingsStore, MemorySettingsStore>;
