#include "platform/settings/SettingsStore.h"

#include <charconv>
#include <limits>

#include "platform/settings/MemorySettingsStore.h"

namespace {

MemorySettingsStore& ProcessStore()
{
    // Never destroyed: stores are asked from other globals' destructors.
    static auto* store = new MemorySettingsStore();
    return *store;
}

SettingsStore* installedStore = nullptr;

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

} // namespace

SettingsStore::~SettingsStore()
{
    if (installedStore == this)
        installedStore = nullptr;
}

SettingsStore& SettingsStore::Get()
{
    return installedStore ? *installedStore : ProcessStore();
}

SettingsStore* SettingsStore::Install(SettingsStore* store)
{
    SettingsStore* previous = installedStore;
    installedStore = store == &ProcessStore() ? nullptr : store;
    return previous;
}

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
    uint64_t magnitude = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), magnitude);
    if (error != std::errc() || end != text.data() + text.size() || text.empty())
        return false;
    if (negative) {
        if (magnitude > static_cast<uint64_t>(std::numeric_limits<int32_t>::max()) + 1)
            return false;
        value = static_cast<int32_t>(-static_cast<int64_t>(magnitude));
        return true;
    }
    if (magnitude > std::numeric_limits<uint32_t>::max())
        return false;
    value = static_cast<int32_t>(static_cast<uint32_t>(magnitude));
    return true;
}
