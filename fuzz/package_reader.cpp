// Fuzzes the ".dat" package reader: the entry table, then every entry it
// accepted is opened and listed. Every offset and size it accepts must lie
// inside the input.

#include "core/io/DataPackage.h"
#include "core/io/MemoryDataStream.h"
#include "core/text/PathUtils.h"
#include "core/text/StringList.h"
#include "core/text/TextUtils.h"

#include <cstdint>
#include <cstdlib>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 0xFFFFFFFFu)
        return 0;
    static const bool once = [] {
        SetHomeFolder("/brellow/");
        return true;
    }();
    (void)once;

    auto stream = std::make_unique<MemoryDataStream>();
    if (!stream->SetData(data, static_cast<uint32_t>(size)))
        return 0;
    DataPackage package;
    package.Load(std::move(stream), "fuzz.dat");

    for (const PackageEntry& entry : package.GetEntries()) {
        if (static_cast<uint64_t>(entry.offset) + entry.size > size)
            std::abort();
        // Equal names (case ignored) find the first of them.
        const PackageEntry* found = package.FindEntry(entry.name);
        if (!found || !package.Exists(entry.name))
            std::abort();
        // Open takes names in their data form; a stored name in another form
        // (a "/" or a ".\" prefix) is found only by Exists.
        if (EqualsNoCase(ResolveDataPath(entry.name), entry.name)) {
            auto file = package.Open(entry.name, true);
            if (!file || file->GetSize() != found->size)
                std::abort();
        } else {
            package.Open(entry.name, true);
        }
    }
    StringList list;
    for (int kind = -1; kind <= 11; ++kind)
        package.ListFiles(kind, "", list);
    package.ListFiles(0, "data\\default\\", list);
    package.Open("data\\missing.jpg", true);
    return 0;
}
