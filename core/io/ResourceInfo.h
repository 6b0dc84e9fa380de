#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

class StringList;

// One described file of a resource info file.
struct ResourceItem
{
    std::string name;                // file title of the first field
    std::vector<std::string> tags;   // the second field split at commas
    std::vector<std::string> values; // the third and later fields

    // The value at position (0 = the third field), empty when there is none.
    const std::string& Value(std::size_t position) const;
    // The four values every plant item carries, in this order.
    const std::string& BotanicalName() const { return Value(0); }
    const std::string& PlantingZones() const { return Value(1); } // "1,2,...,11"
    const std::string& MatureAge() const { return Value(2); }     // years
    const std::string& MatureHeight() const { return Value(3); }  // inches
};

using ResourceItemList = std::vector<ResourceItem>;

// The items of one content folder and file kind.
struct ResourceCategory
{
    std::string infFile; // the ".inf" file that created the category
    std::string folder;  // ResolveDataFolder form: "data\plant\"
    int kind = -1;       // FileKindOfPath of the first item of that file
    ResourceItemList items;
};

// The descriptions of the content folders, read from their tab-separated
// ".inf" files (written by a spreadsheet program: fields may carry double
// quotes). Line 1 of a file is a header whose field count (at least 2) every
// later line must have; field 1 names the described file, field 2 is a comma
// list of catalog categories, fields 3 onward are further values.
class ResourceInfo
{
public:
    // Lines longer than this many characters lose their rest.
    static constexpr std::size_t kMaxLineLength = 2046;

    // Empties the database and reads every ".inf" file the data file system
    // lists (the whole data tree and every package).
    void LoadAll();
    // The ".inf" files LoadAll reads, in its order: the walk of the whole data tree, which touches every entry on
    // the disk, asks nothing of the database and may run on another thread while the data file system stays as it
    // is.
    static std::vector<std::string> ListFiles();
    // Empties the database and reads the files listed by ListFiles, as LoadAll does.
    void LoadFiles(const std::vector<std::string>& paths);
    // Reads one ".inf" file through the data file system; logs "Warning:
    // Error reading %s" when it cannot be opened.
    void ReadFile(std::string_view path);
    // Reads the text of an ".inf" file that was read from path. Problems are
    // logged and the lines skipped; a blank line is skipped and reading goes on.
    void ReadText(std::string_view text, std::string_view path);
    void Clear();

    // The items of the first category whose folder equals ResolveDataPath of
    // folder (case ignored) and whose kind is kind, or null.
    const ResourceItemList* FindCategory(std::string_view folder, int kind) const;
    // The item describing the data file at path (its folder's category of
    // that kind, the item named by the path's file title, case ignored), or null.
    const ResourceItem* FindItem(std::string_view path, int kind) const;
    static std::size_t ItemCount(const ResourceItemList& items) { return items.size(); }
    // Appends the tags of every item of the folder's category of that kind to
    // list, each once (case ignored; tags already in the list are not added).
    void GetCategories(std::string_view folder, int kind, StringList& list) const;

    const std::vector<ResourceCategory>& GetCategoryList() const { return categories; }

private:
    std::vector<ResourceCategory> categories;
};
