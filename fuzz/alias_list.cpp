// Fuzzes the data folder's alias-list reader with the text of one alias file, then checks every
// alias it kept: a name without blanks in front and without a tab, a target without blanks in
// front, both found again without regard to case.

#include "core/io/DataFileSystem.h"
#include "core/io/MemoryDataStream.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

bool StartsBlank(const std::string& text)
{
    return !text.empty() && (text[0] == ' ' || text[0] == '\t');
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 0xFFFFFFFFu)
        return 0;
    // One file system for the whole run, over whatever folder the fuzzer runs in: the alias
    // table is the only part this target uses.
    static DataFileSystem files([] { return std::string(); });

    MemoryDataStream stream;
    if (!stream.SetData(data, static_cast<uint32_t>(size)))
        return 0;
    files.ReadAliases(stream);
    for (const auto& [name, target] : files.GetAliases()) {
        Check(!name.empty() && name.find('\t') == std::string::npos && !StartsBlank(name));
        Check(!target.empty() && !StartsBlank(target));
        Check(name.find('\n') == std::string::npos && target.find('\n') == std::string::npos);
        const std::string* found = files.ResolveAlias(name);
        Check(found && *found == target);
        std::string upper = name;
        for (char& c : upper)
            if (c >= 'a' && c <= 'z')
                c = static_cast<char>(c - 'a' + 'A');
        Check(files.ResolveAlias(upper) != nullptr);
    }
    // A second read starts from an empty table.
    MemoryDataStream empty;
    if (empty.SetData("", 0)) {
        files.ReadAliases(empty);
        Check(files.GetAliases().empty());
    }
    return 0;
}
