#pragma once

#include <string>
#include <vector>

#include "reporter/ReportFileList.h"

// The report's ZIP archive beside the reporter: the ticked files under their bare names, deflated
// except files already compressed (".Z", ".zip", ".zoo", ".arc", ".lzh", ".arj", ".gz", ".tgz",
// stored as they are), and numbered copies of any older archive (name.zip.0001, ...).
class ReportArchive
{
public:
    ReportArchive() = delete;

    // The archive of a crashed program: the last path component of the argument with its extension
    // (a "." after its first character) replaced by ".zip", or ".zip" added, in programFolder
    // (which ends with "/"). An argument with folders or ".." never leads out of programFolder.
    static std::string ArchivePath(const std::string& programFolder, const std::string& argument);

    // Copies an existing file to the first free name path + ".0001" .. ".9999" through a safe save
    // of a new file (whole or not at all, never over a name taken meanwhile); true when there was no
    // file (or only a link in its place) or the copy was made.
    static bool BackupExistingFile(const std::string& path);

    // Copies an older archive aside, then writes the files that exist and are ticked into a new
    // archive at path (through a safe save that replaces a link there, never writing through it).
    // Answers the number of files written; with none no archive is made and an older one stays, and
    // so it does when its copy could not be made (0). A file that vanished or cannot be read is left
    // out.
    static int Build(const std::vector<ReportFile>& files, const std::string& path);

    // Whether an entry of that name is stored without compression.
    static bool IsCompressedName(const std::string& name);
};
