// Fuzzes the price-line reader with the text of one price list, then checks
// that every item it kept is found by its names, that what the list writes
// reads back to the same list, and that its material-list export has a heading
// per category and a line per item, each of four fields.

#include "app/document/PriceList.h"
#include "core/io/ByteSink.h"
#include "core/io/MemoryDataStream.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

// The lines the list writes; room is more than they can take.
std::string Written(const PriceList& list, size_t room)
{
    MemoryDataStream stream;
    if (!stream.Allocate(static_cast<uint32_t>(room)))
        std::abort();
    if (!list.WriteItems(stream))
        std::abort();
    return std::string(reinterpret_cast<const char*>(stream.GetData()), stream.Tell());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    PriceList list;
    list.ParseText(std::string_view(reinterpret_cast<const char*>(data), size));
    for (const PriceCategory& category : list.GetCategories()) {
        if (category.name.empty())
            std::abort();
        for (const PriceItem& item : category.items) {
            if (item.name.empty() || list.FindItem(category.name, item.name) != &item)
                std::abort();
        }
    }
    // A written line is at most its read line with the price written out
    // ("1" as "$1.00"), each byte of a Windows-1252 text taking up to three.
    const size_t room = size * 4 + 4096;
    const std::string first = Written(list, room);
    // A line that grew past the reader's limit as it was written (a price
    // written longer than it was read) cannot come back whole.
    size_t longest = 0;
    for (size_t start = 0; start < first.size();) {
        const size_t end = first.find('\n', start);
        longest = std::max(longest, end - start);
        start = end + 1;
    }
    if (longest > PriceList::kMaxLineLength)
        return 0;
    PriceList again;
    again.ParseText(first);
    if (Written(again, room) != first)
        std::abort();
    list.ComputeTotals();
    ByteSink exported;
    if (!list.WriteMaterialList(exported))
        std::abort();
    const std::string text(exported.bytes.begin(), exported.bytes.end());
    size_t lines = 0;
    for (size_t start = 0; start < text.size(); ++lines) {
        const size_t end = text.find('\n', start);
        if (end == std::string::npos || std::count(text.begin() + static_cast<std::ptrdiff_t>(start),
                                                   text.begin() + static_cast<std::ptrdiff_t>(end), '\t') != 3)
            std::abort();
        start = end + 1;
    }
    size_t expected = 0;
    for (const PriceCategory& category : list.GetCategories())
        expected += 1 + category.items.size();
    if (lines != expected)
        std::abort();
    return 0;
}
