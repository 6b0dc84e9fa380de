#pragma once

#include <cstdint>
#include <string>
#include <vector>

// What the disk holds at a path, as the program's own code asks it: whether a
// file or folder is there, its size, the entries of a folder, and the few
// changes the program makes to folders. Paths are native (POSIX) paths; the
// data-name handling (backslashes, case) lives above, in PathUtils.
class DiskFiles
{
public:
    enum class Kind
    {
        None, // nothing there, or it cannot be reached (a broken link)
        File, // a regular file
        Folder,
        Other, // a device, pipe or socket
    };

    // One entry of a folder, or what a path names. Links are followed: a link
    // to a folder is a folder. device and inode name the file itself, so two
    // paths (or links) to one folder give the same pair.
    struct Entry
    {
        std::string name;
        Kind kind = Kind::None;
        uint64_t size = 0;
        uint64_t device = 0;
        uint64_t inode = 0;

        bool SameFile(const Entry& other) const { return device == other.device && inode == other.inode; }
    };

    DiskFiles() = delete;

    // What path names (name left empty); kind None when nothing is there.
    static Entry Stat(const std::string& path);
    static bool Exists(const std::string& path) { return Stat(path).kind != Kind::None; }
    static bool IsFolder(const std::string& path) { return Stat(path).kind == Kind::Folder; }
    // A regular file (not a folder, device or pipe).
    static bool IsFile(const std::string& path) { return Stat(path).kind == Kind::File; }
    // A regular file this process may read.
    static bool IsReadableFile(const std::string& path);

    // The entries of folder (an empty folder name is the current folder),
    // without "." and "..", in byte order of their names; an entry whose
    // target cannot be reached is listed with kind None. False, with the list
    // empty, when the folder cannot be opened.
    static bool List(const std::string& folder, std::vector<Entry>& entries);

    // Creates one folder (its parent must exist); false when it cannot.
    static bool MakeFolder(const std::string& path);
    // The process's current folder, with a trailing "/"; empty when unknown.
    static std::string CurrentFolder();
    // Changes the process's current folder; false when it cannot.
    static bool SetCurrentFolder(const std::string& path);
    // Sets an existing file's last-write time to now; false when the file
    // cannot be opened for writing or the time cannot be set.
    static bool Touch(const std::string& path);
    // Removes a file; false when it cannot.
    static bool Remove(const std::string& path);
    // Copies the file from over the file to (replacing it, a read-only one
    // too) through a safe save and leaves the copy writable by its owner; a
    // link at to is replaced by the copy, never written through. False when
    // the copy could not be made (to is then as it was).
    static bool CopyFile(const std::string& from, const std::string& to);
};
