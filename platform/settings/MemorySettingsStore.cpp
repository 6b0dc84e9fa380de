/*
 * Keeps settings in a map from a section and key pair to a variant, so a value stays an integer, a
 * text or bytes as it was written. Every typed setter goes through Store, which applies the write
 * rules, and every typed getter starts from Find and converts if it can. Machine values sit in a
 * map of their own that those write rules do not touch.
 */
#include "platform/settings/MemorySettingsStore.h"

// The pointer refers into the map itself: it stays good until that entry is erased or the map is
// cleared, and it is null for a missing value.
const MemorySettingsStore::Value* MemorySettingsStore::Find(std::string_view section, std::string_view key) const
{
    const auto found = values.find(Key(section, key));
    return found == values.end() ? nullptr : &found->second;
}

bool MemorySettingsStore::Store(std::string_view section, std::string_view key, Value value)
{
    if (readOnly || section.empty() || key.empty())
        return false;
    values[Key(section, key)] = std::move(value);
    return true;
}

// A stored text counts as a number when ParseInt accepts it; other text and bytes give the
// default.
int32_t MemorySettingsStore::GetInt(std::string_view section, std::string_view key, int32_t defaultValue)
{
    const Value* value = Find(section, key);
    if (!value)
        return defaultValue;
    if (const auto* number = std::get_if<int32_t>(value))
        return *number;
    int32_t parsed = 0;
    if (const auto* text = std::get_if<std::string>(value); text && ParseInt(*text, parsed))
        return parsed;
    return defaultValue;
}

bool MemorySettingsStore::SetInt(std::string_view section, std::string_view key, int32_t value)
{
    return Store(section, key, value);
}

std::string MemorySettingsStore::GetString(std::string_view section, std::string_view key,
                                           std::string_view defaultValue)
{
    const Value* value = Find(section, key);
    if (const auto* text = value ? std::get_if<std::string>(value) : nullptr)
        return *text;
    if (const auto* number = value ? std::get_if<int32_t>(value) : nullptr)
        return std::to_string(*number);
    return std::string(defaultValue);
}

bool MemorySettingsStore::RemoveValue(std::string_view section, std::string_view key)
{
    if (readOnly || section.empty() || key.empty())
        return false;
    return values.erase(Key(section, key)) > 0;
}

bool MemorySettingsStore::SetString(std::string_view section, std::string_view key, std::string_view value)
{
    return Store(section, key, std::string(value));
}

// A miss empties the caller's vector, so bytes from an earlier call cannot pass for this value.
bool MemorySettingsStore::GetBinary(std::string_view section, std::string_view key, std::vector<uint8_t>& value)
{
    const Value* stored = Find(section, key);
    if (const auto* bytes = stored ? std::get_if<std::vector<uint8_t>>(stored) : nullptr) {
        value = *bytes;
        return true;
    }
    value.clear();
    return false;
}

bool MemorySettingsStore::SetBinary(std::string_view section, std::string_view key, const std::vector<uint8_t>& value)
{
    return Store(section, key, value);
}

std::string MemorySettingsStore::GetMachineString(std::string_view key)
{
    const auto found = machine.find(std::string(key));
    return found == machine.end() ? std::string() : found->second;
}

void MemorySettingsStore::SetMachineString(std::string_view key, std::string_view value)
{
    machine[std::string(key)] = std::string(value);
}

// Works in read-only mode too, and leaves that mode as it is.
void MemorySettingsStore::Clear()
{
    values.clear();
    machine.clear();
}
