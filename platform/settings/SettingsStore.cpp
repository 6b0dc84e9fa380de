/*
 * Reads integers out of stored text for the settings stores, and gives the answer of a store with
 * no problem to report.
 */
#include "platform/settings/SettingsStore.h"

#include <charconv>
#include <limits>

#include "platform/settings/MemorySettingsStore.h"

namespace {

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

} // namespace

template class Seam<SettingsStore, MemorySettingsStore>;

std::string SettingsStore::TakeProblem()
{
    return std::string();
}

bool SettingsStore::ParseInt(std::string_view text, int32_t& value)
{
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back()))
        text.remove_suffix(1);
    if (text.empty())
        return false;
    bool negative = false;
    if (text.front() == '+' || text.front() == '-') {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    // An unsigned parse takes no sign of its own, so "+-5" fails, as does a sign with nothing
    // behind it.
    uint64_t magnitude = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), magnitude);
    if (error != std::errc() || end != text.data() + text.size() || text.empty())
        return false;
    if (negative) {
        // The negative side reaches one further: 2147483648 passes, and negating it in 64 bits
        // gives -2147483648 without overflow.
        if (magnitude > static_cast<uint64_t>(std::numeric_limits<int32_t>::max()) + 1)
            return false;
        value = static_cast<int32_t>(-static_cast<int64_t>(magnitude));
        return true;
    }
    if (magnitude > std::numeric_limits<uint32_t>::max())
        return false;
    // Going through uint32_t keeps the bits: 4294967295 comes back as -1.
    value = static_cast<int32_t>(static_cast<uint32_t>(magnitude));
    return true;
}
