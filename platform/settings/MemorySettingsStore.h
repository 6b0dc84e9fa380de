#pragma once

#include <map>
#include <string>
#include <utility>
#include <variant>

#include "platform/settings/SettingsStore.h"

// A settings store that lives in memory only: the store of tests, and of the
// process until the program installs its file store. Values keep the kind
// they were written with; a text reads as an integer by GetInt's rule and an
// integer as its decimal text, as the file store does.
class MemorySettingsStore : public SettingsStore
{
public:
    MemorySettingsStore() = default;

    int32_t GetInt(std::string_view section, std::string_view key, int32_t defaultValue) override;
    bool SetInt(std::string_view section, std::string_view key, int32_t value) override;
    std::string GetString(std::string_view section, std::string_view key, std::string_view defaultValue) override;
    bool SetString(std::string_view section, std::string_view key, std::string_view value) override;
    bool RemoveValue(std::string_view section, std::string_view key) override;
    bool GetBinary(std::string_view section, std::string_view key, std::vector<uint8_t>& value) override;
    bool SetBinary(std::string_view section, std::string_view key, const std::vector<uint8_t>& value) override;
    std::string GetMachineString(std::string_view key) override;

    // Tests: the machine-wide value, as the installer would have written it.
    void SetMachineString(std::string_view key, std::string_view value);
    // Tests: makes every later write fail (false) without storing, or work again.
    void SetReadOnly(bool on) { readOnly = on; }
    // Forgets every value.
    void Clear();
    // How many values are stored (machine values not counted).
    size_t Count() const { return values.size(); }

private:
    using Value = std::variant<int32_t, std::string, std::vector<uint8_t>>;
    using Key = std::pair<std::string, std::string>;

    const Value* Find(std::string_view section, std::string_view key) const;
    bool Store(std::string_view section, std::string_view key, Value value);

    std::map<Key, Value> values;
    std::map<std::string, std::string> machine;
    bool readOnly = false;
};
