/*
 * Keeps a short list of paths in the settings store: each change reads the slots into a vector,
 * edits that and hands it to Store, which rewrites every slot.
 */
#include "app/document/RecentFileList.h"

#include <algorithm>

#include "platform/settings/SettingsStore.h"

namespace {

std::string Key(int number)
{
    return "File" + std::to_string(number);
}

} // namespace

RecentFileList::RecentFileList() : store(SettingsStore::Get()) {}

RecentFileList::RecentFileList(SettingsStore& settingsStore) : store(settingsStore) {}

std::vector<std::string> RecentFileList::GetEntries() const
{
    std::vector<std::string> entries;
    for (int i = 1; i <= kMaxEntries; ++i) {
        std::string path = store.GetString(kSection, Key(i), "");
        // An empty slot is skipped, not taken as the end, so a gap at File2 still yields File3;
        // the next Store closes it.
        if (!path.empty())
            entries.push_back(std::move(path));
    }
    return entries;
}

void RecentFileList::Add(std::string_view path)
{
    if (path.empty())
        return;
    std::vector<std::string> entries = GetEntries();
    // Comparison is exact, so paths differing only in case stay separate entries.
    entries.erase(std::remove(entries.begin(), entries.end(), path), entries.end());
    entries.insert(entries.begin(), std::string(path));
    if (entries.size() > static_cast<size_t>(kMaxEntries))
        entries.resize(kMaxEntries);
    Store(entries);
}

void RecentFileList::Remove(std::string_view path)
{
    std::vector<std::string> entries = GetEntries();
    const auto end = std::remove(entries.begin(), entries.end(), path);
    // An unlisted path leaves the store unwritten.
    if (end == entries.end())
        return;
    entries.erase(end, entries.end());
    Store(entries);
}

void RecentFileList::Store(const std::vector<std::string>& entries)
{
    for (int i = 1; i <= kMaxEntries; ++i) {
        const size_t index = static_cast<size_t>(i - 1);
        // Slots past the end are removed; otherwise, going from four entries to three, File4 would
        // keep its old path.
        if (index < entries.size())
            store.SetString(kSection, Key(i), entries[index]);
        else
            store.RemoveValue(kSection, Key(i));
    }
}
