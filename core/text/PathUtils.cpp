/*
 * Translates between the program's backslash-style, case-insensitive file names and the paths of
 * the disk. Names are first reduced to a form relative to the home folder, split into parts or
 * classified by extension. NativePath then finds the real spelling on disk, and the functions that
 * create, touch or enter folders pass through it. The home folder and the landscape extension are
 * shared, changeable state, so results depend on their current values.
 */
#include "core/text/PathUtils.h"

#include "core/text/TextUtils.h"
#include "platform/fs/DiskFiles.h"

#include <vector>

// Position matters: LandscapeExtension takes its initial value from index 11, so inserting a row
// before .qdt would change it. Some extensions occur twice with different kinds, and
// FileKindOfPath uses its own ordered lists instead.
const FileExtension ExtensionTable[ExtensionTableSize] = {
    {".tga", FileKindPicture},      {".bmp", FileKindPicture},
    {".jpg", FileKindPicture},      {".png", FileKindPicture},
    {".dib", FileKindPicture},      {".dds", FileKindCompressedTexture},
    {".prv", FileKindPreview},      {".ism", FileKindModel},
    {".mnq", FileKindNone}, // landscapes of the water-garden product (imported)
    {".qdy", FileKindNone}, // landscapes of another edition (imported)
    {".qdn", FileKindNone},         {".qdt", FileKindLandscape},
    {".inf", FileKindResourceInfo}, {".txt", FileKindText},
    {".wav", FileKindSound},        {".fx", FileKindShader},
    {".isa", FileKindAnimation},    {".avi", FileKindNone},
    {".bmp", FileKindNone},         {".sty", FileKindStyle},
    {".dat", FileKindNone},         {".lst", FileKindNone},
    {".txt", FileKindNone},         {".3ds", FileKind3ds},
};

namespace {

// A function-local static is built on first use, so it is ready even for callers that run during
// static initialisation.
std::string& HomeFolderStorage()
{
    static std::string home;
    return home;
}

// Prefix test that ignores case and treats both separators as one.
bool StartsWithPathNoCase(std::string_view text, std::string_view prefix)
{
    if (text.size() < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        const char a = text[i];
        const char b = prefix[i];
        if (IsPathSeparator(a) && IsPathSeparator(b))
            continue;
        if (ToLowerAscii(a) != ToLowerAscii(b))
            return false;
    }
    return true;
}

bool HasDrive(std::string_view path)
{
    if (path.size() < 2 || path[1] != ':')
        return false;
    const char c = path[0];
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// A path such as c:name counts as not relative because of its drive, and an empty path is not
// relative either.
bool IsRelative(std::string_view path)
{
    return !path.empty() && !HasDrive(path) && !IsPathSeparator(path[0]);
}

std::string ToBackslashes(std::string path)
{
    for (char& c : path) {
        if (c == '/')
            c = '\\';
    }
    return path;
}

std::string StripDataPrefix(std::string_view name)
{
    if (name.size() >= 2 && name[0] == '.' && IsPathSeparator(name[1]))
        name.remove_prefix(2);
    const std::string& home = HomeFolder();
    if (!home.empty() && StartsWithPathNoCase(name, home))
        name.remove_prefix(home.size());
    else if (StartsWithPathNoCase(name, "c:\\qv\\"))
        name.remove_prefix(6);
    std::string result(name);
    // Paths that are still absolute keep their separators as given.
    if (IsRelative(result))
        result = ToBackslashes(std::move(result));
    return result;
}

bool PathExists(const std::string& path)
{
    return DiskFiles::Exists(path);
}

bool IsFolder(const std::string& path)
{
    return DiskFiles::IsFolder(path);
}

// The entry of folder that equals name without regard to case; the smallest
// such name in byte order when there are several, so the choice is stable.
bool FindEntryNoCase(const std::string& folder, const std::string& name, std::string& found)
{
    std::vector<DiskFiles::Entry> entries;
    // A folder that cannot be listed counts as having no match.
    if (!DiskFiles::List(folder, entries))
        return false;
    // The list is in byte order: the first match is the smallest.
    for (const DiskFiles::Entry& entry : entries) {
        if (EqualsNoCase(entry.name, name)) {
            found = entry.name;
            return true;
        }
    }
    return false;
}

} // namespace

// Returns a modifiable reference: assigning to it changes which files FileKindOfPath reports as
// landscapes, and the former extension is then no longer one.
std::string& LandscapeExtension()
{
    static std::string extension = ExtensionTable[11].extension;
    return extension;
}

const std::string& HomeFolder()
{
    return HomeFolderStorage();
}

void SetHomeFolder(std::string_view folder)
{
    std::string home(folder);
    // Code that joins or strips the home folder relies on this closing separator. An empty folder
    // stays empty.
    AppendBackslash(home);
    HomeFolderStorage() = std::move(home);
}

bool IsPathSeparator(char c)
{
    return c == '\\' || c == '/';
}

// Joining drive, folder, name and extension gives the input back: c:\data\a.b.tga splits into c:,
// \data\, a.b and .tga.
PathParts SplitPath(std::string_view path)
{
    PathParts parts;
    if (HasDrive(path)) {
        parts.drive.assign(path.substr(0, 2));
        path.remove_prefix(2);
    }
    std::size_t fileStart = 0;
    // Counts down with i one past the tested character, so the unsigned index never drops below 0
    // and i is already the start of the file name.
    for (std::size_t i = path.size(); i > 0; --i) {
        if (IsPathSeparator(path[i - 1])) {
            fileStart = i;
            break;
        }
    }
    parts.folder.assign(path.substr(0, fileStart));
    const std::string_view file = path.substr(fileStart);
    // Searching the file part alone keeps a dot in a folder name from being taken for an
    // extension.
    const std::size_t dot = file.rfind('.');
    if (dot == std::string_view::npos) {
        parts.name.assign(file);
    } else {
        parts.name.assign(file.substr(0, dot));
        parts.extension.assign(file.substr(dot));
    }
    return parts;
}

int FileKindOfPath(const char* path)
{
    // Null is caught before a string_view is built from it, which would be undefined.
    return path ? FileKindOfPath(std::string_view(path)) : FileKindNone;
}

int FileKindOfPath(std::string_view path)
{
    if (path.empty())
        return FileKindNone;
    const std::string extension = SplitPath(path).extension;
    static constexpr FileExtension kOrder[] = {
        {".tga", FileKindPicture}, {".bmp", FileKindPicture}, {".jpg", FileKindPicture},
        {".png", FileKindPicture}, {".dib", FileKindPicture}, {".dds", FileKindCompressedTexture},
        {".prv", FileKindPreview}, {".ism", FileKindModel},
    };
    for (const FileExtension& row : kOrder) {
        if (EqualsNoCase(extension, row.extension))
            return row.kind;
    }
    // The order decides conflicts: a landscape extension set to .txt wins over text, but one set
    // to .tga is still reported as a picture.
    if (EqualsNoCase(extension, LandscapeExtension()))
        return FileKindLandscape;
    static constexpr FileExtension kRest[] = {
        {".inf", FileKindResourceInfo}, {".sty", FileKindStyle}, {".wav", FileKindSound}, {".txt", FileKindText},
        {".isa", FileKindAnimation},    {".fx", FileKindShader}, {".3ds", FileKind3ds},
    };
    for (const FileExtension& row : kRest) {
        if (EqualsNoCase(extension, row.extension))
            return row.kind;
    }
    return FileKindNone;
}

std::string ResolveDataPath(std::string_view name)
{
    return StripDataPrefix(name);
}

bool IsDataFolderName(std::string_view name)
{
    const std::string resolved = StripDataPrefix(name);
    if (resolved.empty() || IsPathSeparator(resolved[0]) || HasDrive(resolved))
        return false;
    std::size_t start = 0;
    bool first = true;
    // The <= lets a closing separator produce one last empty component; start then passes the size
    // and the loop ends.
    while (start <= resolved.size()) {
        std::size_t end = start;
        while (end < resolved.size() && !IsPathSeparator(resolved[end]))
            ++end;
        const std::string_view component = std::string_view(resolved).substr(start, end - start);
        // The first component must be data in any case, and later ones must not climb: Data/a.tga
        // passes, data\..\a.tga and maps\a.tga do not.
        if (first ? !EqualsNoCase(component, "data") : component == "..")
            return false;
        // The folder alone names no file.
        if (first && end == resolved.size())
            return false;
        first = false;
        start = end + 1;
    }
    return true;
}

// Keeps the closing separator: data\maps\a.qdt gives data\maps\, and a bare file name gives an
// empty string.
std::string ResolveDataFolder(std::string_view name)
{
    const PathParts parts = SplitPath(StripDataPrefix(name));
    return parts.drive + parts.folder;
}

std::string MakeAbsolutePath(std::string_view path)
{
    // An empty path yields the home folder itself. A drive or a leading separator leaves the path
    // unchanged.
    if (!HasDrive(path) && (path.empty() || !IsPathSeparator(path[0])))
        return HomeFolder() + std::string(path);
    return std::string(path);
}

std::string FileNameOfPath(std::string_view path)
{
    const PathParts parts = SplitPath(path);
    return parts.name + parts.extension;
}

std::string FileTitle(std::string_view path)
{
    return SplitPath(path).name;
}

void AppendBackslash(std::string& path)
{
    if (path.empty() || IsPathSeparator(path.back()))
        return;
    // Follows the style already in the path: /home/x gains a slash, while a path without
    // separators gains a backslash. Empty input stays empty, since a lone separator would mean the
    // root.
    const std::size_t last = path.find_last_of("\\/");
    char separator = '\\';
    if (last != std::string::npos)
        separator = path[last];
    path.push_back(separator);
}

std::string NativePath(std::string_view path)
{
    std::string direct(path);
    for (char& c : direct) {
        if (c == '\\')
            c = '/';
    }
    // An exact match on disk wins and skips the folder listings below.
    if (direct.empty() || PathExists(direct))
        return direct;

    // Walk the components, matching each against its folder without case.
    const bool absolute = direct[0] == '/';
    const bool trailing = direct.back() == '/';
    std::vector<std::string> components;
    std::size_t start = 0;
    while (start <= direct.size()) {
        std::size_t end = direct.find('/', start);
        if (end == std::string::npos)
            end = direct.size();
        // Skips the empty pieces of doubled or leading slashes; the leading one is restored from
        // absolute.
        if (end > start)
            components.emplace_back(direct.substr(start, end - start));
        start = end + 1;
    }

    std::string result = absolute ? "/" : "";
    bool missing = false;
    for (std::size_t i = 0; i < components.size(); ++i) {
        const std::string& component = components[i];
        std::string chosen = component;
        // After the first component without a match, the rest keeps its given spelling, so paths
        // of files yet to be created work: with data/maps on disk, Data\Maps\New.txt becomes
        // data/maps/New.txt.
        if (!missing && component != "." && component != "..") {
            const std::string candidate = result + component;
            if (!PathExists(candidate)) {
                std::string found;
                if (FindEntryNoCase(result, component, found))
                    chosen = found;
                else
                    missing = true;
            }
        }
        result += chosen;
        if (i + 1 < components.size() || trailing)
            result += '/';
    }
    return result;
}

void MakeDirectories(std::string_view path)
{
    // Resolving first reuses existing parents that differ in case, instead of creating a second
    // folder beside them.
    std::string native = NativePath(path);
    // The size test keeps a lone / from being reduced to nothing.
    while (native.size() > 1 && native.back() == '/')
        native.pop_back();
    if (native.empty())
        return;
    // Parents first: every prefix that ends before a separator, then the whole.
    for (std::size_t i = 1; i < native.size(); ++i) {
        // For a/b/c this creates a and then a/b. Starting at 1 and checking the previous character
        // avoids an empty parent and repeats at doubled slashes.
        if (native[i] == '/' && native[i - 1] != '/') {
            const std::string parent = native.substr(0, i);
            if (!IsFolder(parent))
                DiskFiles::MakeFolder(parent);
        }
    }
    if (!IsFolder(native))
        DiskFiles::MakeFolder(native);
}

bool SetCurrentFolder(std::string_view path)
{
    return DiskFiles::SetCurrentFolder(NativePath(path));
}

std::string CurrentFolder()
{
    return DiskFiles::CurrentFolder();
}

bool TouchFile(std::string_view path)
{
    // The resolved path makes this touch an existing file whose name differs in case.
    return DiskFiles::Touch(NativePath(path));
}
