/*
 * Builds a searchable table of file descriptions from tab-separated text. Loading runs from the
 * list of paths through ReadFile, which fetches the bytes, to ReadText, which turns each accepted
 * line into an item of one category. The lookups then go from folder and kind to a category, and
 * from there to an item by file title. Loading again empties the table first, while ReadFile and
 * ReadText on their own add to it.
 */
#include "core/io/ResourceInfo.h"

#include "core/base/Program.h"
#include "core/io/DataFileSystem.h"
#include "core/io/MemoryDataStream.h"
#include "core/io/PropertyStream.h"
#include "core/text/PathUtils.h"
#include "core/text/StringList.h"
#include "core/text/TextUtils.h"

const std::string& ResourceItem::Value(std::size_t position) const
{
    // Returned by reference, so the fallback is static and outlives the call.
    static const std::string empty;
    return position < values.size() ? values[position] : empty;
}

void ResourceInfo::Clear()
{
    categories.clear();
}

void ResourceInfo::LoadAll()
{
    LoadFiles(ListFiles());
}

std::vector<std::string> ResourceInfo::ListFiles()
{
    StringList paths;
    if (DataFileSystem* files = DataFileSystem::Get())
        files->ListFiles(FileKindResourceInfo, std::string_view(), paths);
    return std::vector<std::string>(std::move(paths));
}

void ResourceInfo::LoadFiles(const std::vector<std::string>& paths)
{
    // Clearing comes before the file system test, so without a file system the table ends up empty
    // rather than stale.
    Clear();
    if (!DataFileSystem::Get())
        return;
    for (const std::string& path : paths)
        ReadFile(path);
}

void ResourceInfo::ReadFile(std::string_view path)
{
    const std::string file(path);
    DataFileSystem* files = DataFileSystem::Get();
    std::unique_ptr<MemoryDataStream> stream = files ? files->Open(file, false) : nullptr;
    if (!stream) {
        Program::Log("Warning: Error reading %s", file.c_str());
        return;
    }
    // The view points into the stream's buffer without copying, so the stream must stay alive
    // until ReadText returns.
    ReadText(std::string_view(reinterpret_cast<const char*>(stream->GetData()), stream->GetSize()), file);
}

void ResourceInfo::ReadText(std::string_view text, std::string_view path)
{
    const std::string file(path);
    const std::string folder = ResolveDataFolder(path);
    std::size_t expected = 0;
    std::size_t categoryIndex = 0;
    // The category is chosen once per file, by the first accepted data line. Later lines join it
    // whatever kind their own first field would give.
    bool haveCategory = false;
    int lineNumber = 0;

    std::size_t position = 0;
    while (position < text.size()) {
        std::size_t end = text.find('\n', position);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view raw = text.substr(position, end - position);
        // Without a final newline, end is the text size, so position passes it and the loop stops
        // after the last line.
        position = end + 1;
        // Counted before any line is skipped, so that logged numbers match the lines of the file.
        ++lineNumber;

        // A line is text up to its first zero byte, without the carriage
        // return of a CR LF end; a longer line than the reader holds loses
        // its rest rather than being read as a record of its own.
        raw = raw.substr(0, raw.find('\0'));
        if (!raw.empty() && raw.back() == '\r')
            raw.remove_suffix(1);
        if (raw.size() > kMaxLineLength)
            raw = raw.substr(0, kMaxLineLength);

        std::string line = PropertyStream::ToUtf8(raw);
        RemoveQuotes(line);
        // Only spaces are trimmed. A leading tab marks an empty first field, and dropping it would
        // shift every column.
        const std::size_t start = line.find_first_not_of(' ');
        if (start == std::string::npos)
            continue;
        std::vector<std::string> fields;
        SplitFields(std::string_view(line).substr(start), fields, '\t');

        // The header fixes the column count: with four header fields, a later line of three is
        // logged and skipped.
        if (lineNumber == 1) {
            if (fields.size() < 2) {
                Program::Log("Resource info file %s: invalid format (ignoring)", file.c_str());
                return;
            }
            expected = fields.size();
            continue;
        }
        // As the header has at least two fields, a line that passes this test does too, which
        // makes fields[1] and begin() + 2 valid below.
        if (fields.size() != expected) {
            Program::Log("Resource info file %s: ignoring line %d (fields=%d, expected=%d)", file.c_str(), lineNumber,
                         static_cast<int>(fields.size()), static_cast<int>(expected));
            continue;
        }
        if (fields[0].empty())
            continue;

        if (!haveCategory) {
            const int kind = FileKindOfPath(fields[0]);
            // The list size stands for "not found" and is also the index a new category will get.
            categoryIndex = categories.size();
            for (std::size_t i = 0; i < categories.size(); ++i) {
                // Files that describe the same folder and kind share one category, and its infFile
                // stays the path of the file that created it.
                if (EqualsNoCase(categories[i].folder, folder) && categories[i].kind == kind) {
                    categoryIndex = i;
                    break;
                }
            }
            if (categoryIndex == categories.size())
                categories.push_back(ResourceCategory{file, folder, kind, {}});
            haveCategory = true;
        }

        ResourceItem item;
        item.name = FileTitle(fields[0]);
        SplitFields(fields[1], item.tags, ',');
        // A line of exactly two fields leaves values empty, and Value then answers with an empty
        // string.
        item.values.assign(fields.begin() + 2, fields.end());
        categories[categoryIndex].items.push_back(std::move(item));
    }
}

// The pointer leads into the table, so it must not be kept across Clear, a reload or further
// reading, which may move the categories.
const ResourceItemList* ResourceInfo::FindCategory(std::string_view folder, int kind) const
{
    const std::string wanted = ResolveDataPath(folder);
    for (const ResourceCategory& category : categories) {
        if (category.kind == kind && EqualsNoCase(category.folder, wanted))
            return &category.items;
    }
    return nullptr;
}

const ResourceItem* ResourceInfo::FindItem(std::string_view path, int kind) const
{
    const ResourceItemList* items = FindCategory(ResolveDataFolder(path), kind);
    if (!items)
        return nullptr;
    const std::string title = FileTitle(path);
    // When two items have the same title, the one read first wins.
    for (const ResourceItem& item : *items) {
        if (EqualsNoCase(item.name, title))
            return &item;
    }
    return nullptr;
}

void ResourceInfo::GetCategories(std::string_view folder, int kind, StringList& list) const
{
    const ResourceItemList* items = FindCategory(folder, kind);
    if (!items)
        return;
    for (const ResourceItem& item : *items) {
        for (const std::string& tag : item.tags) {
            // The test covers what the caller's list already held, so calls for several folders
            // can gather into one list without repeats.
            if (list.IndexOf(tag) < 0)
                list.Add(tag);
        }
    }
}
