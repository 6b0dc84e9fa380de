#pragma once

#include <string>
#include <string_view>

// Paths, file kinds and folders.
//
// Data names are stored in their backslash form ("data\shader\model.fx") and
// compared without regard to case; every helper here accepts "\" and "/" as
// separators. Paths the user picks keep their POSIX form. NativePath turns
// either into the path handed to the operating system, matching each folder
// and file name without regard to case when the exact name is not there.

// File kinds by extension (FileKindOfPath).
enum FileKind : int
{
    FileKindNone = -1,
    FileKindPicture = 0,
    FileKindCompressedTexture = 1,
    FileKindPreview = 2,
    FileKindModel = 3,
    FileKindLandscape = 4,
    FileKindResourceInfo = 5,
    FileKindText = 6,
    FileKindSound = 7,
    FileKindAnimation = 8,
    FileKindStyle = 9,
    FileKindShader = 10,
    FileKind3ds = 11,
};

// One row of the extension table. Rows without a kind serve file dialogs,
// importers and writers; only rows with a kind take part in FileKindOfPath.
struct FileExtension
{
    const char* extension;
    int kind;
};

inline constexpr int ExtensionTableSize = 24;
// The extension table in the file format's order (row 12, index 11, is the main
// edition's landscape extension ".qdt").
extern const FileExtension ExtensionTable[ExtensionTableSize];

// The data files the terrain falls back on, and the shader folder.
inline constexpr const char* DefaultLightmapFile = "data\\default\\default_lmap.jpg";
inline constexpr const char* DefaultNearDetailFile = "data\\default\\default_near_detail.jpg";
inline constexpr const char* DefaultFarDetailFile = "data\\default\\default_far_detail.jpg";
inline constexpr const char* DefaultWhiteFile = "data\\default\\default_white.jpg";
inline constexpr const char* ShaderFolder = "data\\shader\\";

// The landscape file extension of this edition (".qdt").
std::string& LandscapeExtension();

// The program's home folder, always ending with a separator ("/opt/brellow/").
// Fixed by the data file system at start-up; empty before.
const std::string& HomeFolder();
// Sets the home folder, adding a trailing separator when it has none.
void SetHomeFolder(std::string_view folder);

bool IsPathSeparator(char c);

// A path split the way the C runtime's path splitter splits it: drive ("c:"
// or empty), folder (up to and including the last separator), file name
// without extension, extension (from the last dot of the file name, dot
// included, or empty).
struct PathParts
{
    std::string drive;
    std::string folder;
    std::string name;
    std::string extension;
};
PathParts SplitPath(std::string_view path);

// The kind of the path's extension, or -1 for an empty path or an extension
// without a kind.
int FileKindOfPath(std::string_view path);
int FileKindOfPath(const char* path);

// The form in which packages store names and registries index resources: a
// leading ".\" dropped, the home folder (or the old build root "c:\qv\")
// stripped from the front, case ignored. A result relative to the home folder
// is a data name and uses backslashes; any other path stays as it is.
std::string ResolveDataPath(std::string_view name);
// Whether a file name that a landscape or the clipboard gives names a file inside the data folder: after
// ResolveDataPath it is relative, its first folder is "data" (any case) and no folder of it is "..". A name
// outside the home folder's tree (absolute, with a drive as "c:x" or "c:\x", a network name "\\host\share"),
// one elsewhere in the home folder and one that climbs out ("data\..\..\x", either separator) is not. Decided
// on the text alone: nothing on the disk is asked.
bool IsDataFolderName(std::string_view name);
// The same, but only the drive and folder part ("data\shader\").
std::string ResolveDataFolder(std::string_view name);
// The home folder followed by path when path is relative; else path unchanged.
std::string MakeAbsolutePath(std::string_view path);

// File name and extension without the folder.
std::string FileNameOfPath(std::string_view path);
// File name without folder and extension.
std::string FileTitle(std::string_view path);

// Appends a separator to a non-empty path that does not end with one: "/"
// when the path's last separator is "/" (or it starts with one), else "\".
void AppendBackslash(std::string& path);

// The path to give the operating system: separators as "/", and for every
// folder or file name that does not exist as written, the first entry of its
// folder (in sorted order) that matches it without regard to case. Names
// that match nothing are kept as written.
std::string NativePath(std::string_view path);

// Creates every missing folder of path, parents first; a trailing separator is
// ignored. Failures are not reported.
void MakeDirectories(std::string_view path);
// Changes the process's current folder; false when it cannot.
bool SetCurrentFolder(std::string_view path);
// The process's current folder with a trailing separator.
std::string CurrentFolder();
// Sets an existing file's last-write time to now; false when the file cannot
// be opened for writing or the time cannot be set.
bool TouchFile(std::string_view path);
