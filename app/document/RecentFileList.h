#pragma once

#include <string>
#include <string_view>
#include <vector>

class SettingsStore;

// The landscapes opened and saved last, newest first: at most four paths, kept in the settings store's section
// "Recent File List" as "File1" to "File4" so that they outlive the run. Every call reads and writes the store, so
// two parts of the program never hold different lists.
class RecentFileList
{
public:
    static constexpr const char* kSection = "Recent File List";
    static constexpr int kMaxEntries = 4;

    // Over the installed settings store.
    RecentFileList();
    explicit RecentFileList(SettingsStore& store);

    // The paths, newest first (empty entries left out).
    std::vector<std::string> GetEntries() const;
    // The path becomes the newest entry (an equal entry further down goes); the oldest falls off beyond four.
    void Add(std::string_view path);
    // The entry equal to the path goes; the others keep their order.
    void Remove(std::string_view path);

private:
    void Store(const std::vector<std::string>& entries);

    SettingsStore& store;
};
