// The effect definition reader: what ends a definition, comments, leading
// spaces, untrimmed names and values, and lines that drop the file.

#include "engine/effects/EffectDefinition.h"

#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "core/io/MemoryDataStream.h"

namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

// One row of the table: the text to read, the result Read should return and the pairs that should
// be in the bag, in order.
struct Case
{
    const char* what;
    std::string text;
    bool valid;
    Pairs pairs;
};

// Runs the text through a memory stream and copies the bag's pairs in order, repeated names
// included. The pairs are returned for a refused text as well: those read before the bad line stay
// in the bag, as Type does in the row where Volume has a blank instead of =.
Pairs Read(const std::string& text, bool& valid)
{
    MemoryDataStream stream;
    stream.SetData(text.data(), static_cast<uint32_t>(text.size()));
    PropertyBag bag;
    valid = EffectDefinition::Read(stream, bag);
    Pairs pairs;
    for (const PropertyBag::Pair& pair : bag.GetPairs())
        pairs.emplace_back(pair.name, pair.value);
    return pairs;
}

TEST(EffectDefinitionTest, ReadsAsTheFileFormatSays)
{
    // Long enough to go beyond the longest line the reader accepts; the line has its = and is
    // refused for its length alone.
    const std::string longName(5000, 'x');
    const Case cases[] = {
        {"plain", "Type=Sound\nVolume=50\n", true, {{"Type", "Sound"}, {"Volume", "50"}}},
        {"no final line feed", "Type=Sound\nLoop=1", true, {{"Type", "Sound"}, {"Loop", "1"}}},
        {"an empty line ends", "Type=Light\n\nColor=1,0,0\n", true, {{"Type", "Light"}}},
        {"an empty line ends a CR LF file", "Type=Light\r\n\r\nColor=1,0,0\r\n", true, {{"Type", "Light"}}},
        {"CR LF lines", "Type=Light\r\nColor=1,0,0\r\n", true, {{"Type", "Light"}, {"Color", "1,0,0"}}},
        {"what follows an empty line is never read", "Type=Sound\n\nno equals sign\n", true, {{"Type", "Sound"}}},
        {"an empty file", "", true, {}},
        {"comments", "// a fountain\nType=Sound\n  // indented comment\n//=\n", true, {{"Type", "Sound"}}},
        {"leading spaces are skipped", "   Type=Sound\n", true, {{"Type", "Sound"}}},
        {"only spaces: a tab stays", "\tType=Sound\n", true, {{"\tType", "Sound"}}},
        {"nothing is trimmed", "Name = value \n", true, {{"Name ", " value "}}},
        {"split at the first =", "Path=a=b\n=x\nEmpty=\n", true, {{"Path", "a=b"}, {"", "x"}, {"Empty", ""}}},
        {"repeated names are kept", "Volume=1\nVolume=2\n", true, {{"Volume", "1"}, {"Volume", "2"}}},
        {"a blank instead of =", "Type=Sound\nVolume 50\n", false, {{"Type", "Sound"}}},
        {"a line of spaces has no =", "Type=Sound\n   \n", false, {{"Type", "Sound"}}},
        {"a comment after spaces only", " / not a comment\n", false, {}},
        {"a line longer than the reader takes", longName + "=1\n", false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Starts as the opposite of what is expected, so the check passes only if the result was
        // really written.
        bool valid = !c.valid;
        const Pairs pairs = Read(c.text, valid);
        EXPECT_EQ(valid, c.valid);
        EXPECT_EQ(pairs, c.pairs);
    }
}

TEST(EffectDefinitionTest, LookupsIgnoreCaseAndFindTheFirst)
{
    bool valid = false;
    MemoryDataStream stream;
    // The names are in lower and upper case while the lookups below use mixed case, and the volume
    // comes twice with different values to show which one is found.
    const std::string text = "type=SOUND\nVOLUME=20\nvolume=30\n";
    stream.SetData(text.data(), static_cast<uint32_t>(text.size()));
    EffectDefinition definition;
    ASSERT_TRUE(EffectDefinition::Read(stream, definition.properties));
    std::string type;
    EXPECT_TRUE(definition.properties.GetString("Type", type));
    EXPECT_EQ(type, "SOUND");
    int32_t volume = 0;
    // The last argument, 100, differs from both volumes in the text, so 20 can only come from the
    // first of the two lines.
    EXPECT_TRUE(definition.properties.GetInt("Volume", volume, 100));
    EXPECT_EQ(volume, 20);
    (void)valid;
}

} // namespace
