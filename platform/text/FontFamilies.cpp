/*
 * Asks fontconfig for the scalable fonts, gathers their family names in a set so that a name
 * shared by several fonts counts once, and appends them to the caller's list. The whole list is
 * then sorted, entries the caller already had included.
 */
#include "platform/text/FontFamilies.h"

#include <algorithm>
#include <set>

#include <fontconfig/fontconfig.h>

namespace {

char Lower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Case folded on ASCII letters only, so the order is the same under every locale.
bool LessNoCaseThenExact(const std::string& a, const std::string& b)
{
    const size_t common = std::min(a.size(), b.size());
    for (size_t i = 0; i < common; ++i) {
        const auto x = static_cast<unsigned char>(Lower(a[i]));
        const auto y = static_cast<unsigned char>(Lower(b[i]));
        if (x != y)
            return x < y;
    }
    if (a.size() != b.size())
        return a.size() < b.size();
    // Only names equal but for case get here: "Arial" comes before "arial" because 'A' is 65 and
    // 'a' is 97.
    return a < b;
}

} // namespace

void ListFontFamilies(std::vector<std::string>& families)
{
    std::set<std::string> found;
    if (FcInit()) {
        FcPattern* pattern = FcPatternCreate();
        FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, static_cast<char*>(nullptr));
        if (pattern && objects && FcPatternAddBool(pattern, FC_SCALABLE, FcTrue)) {
            if (FcFontSet* fonts = FcFontList(nullptr, pattern, objects)) {
                for (int i = 0; i < fonts->nfont; ++i) {
                    FcChar8* family = nullptr;
                    // The string belongs to the pattern, so the set takes its own copy before
                    // FcFontSetDestroy releases the fonts.
                    if (FcPatternGetString(fonts->fonts[i], FC_FAMILY, 0, &family) == FcResultMatch && family)
                        found.insert(reinterpret_cast<const char*>(family));
                }
                FcFontSetDestroy(fonts);
            }
        }
        if (objects)
            FcObjectSetDestroy(objects);
        if (pattern)
            FcPatternDestroy(pattern);
    }
    families.insert(families.end(), found.begin(), found.end());
    std::stable_sort(families.begin(), families.end(), LessNoCaseThenExact);
}
