// Fuzzes the resource info reader with the text of one ".inf" file, then
// looks up every item it kept.

#include "core/io/ResourceInfo.h"
#include "core/text/PathUtils.h"
#include "core/text/StringList.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

// Feeds the same text twice into one ResourceInfo, under an absolute and a relative path, then
// aborts if a plainly named item cannot be found through its category's folder and kind.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool once = [] {
        SetHomeFolder("/brellow/");
        return true;
    }();
    (void)once;

    ResourceInfo info;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    info.ReadText(text, "/brellow/data\\plant\\fuzz.inf");
    info.ReadText(text, "data\\plant\\again.inf");
    for (const ResourceCategory& category : info.GetCategoryList()) {
        for (const ResourceItem& item : category.items) {
            // The lookup comes first, so it runs for every item; a miss is tolerated for an empty
            // name or one like "a.b", but "fern" must be found.
            if (!info.FindItem(category.folder + item.name + ".x", category.kind) && !item.name.empty() &&
                item.name.find_first_of("\\/.") == std::string::npos)
                std::abort();
            (void)item.BotanicalName();
            (void)item.MatureHeight();
        }
        StringList names;
        info.GetCategories(category.folder, category.kind, names);
    }
    return 0;
}
