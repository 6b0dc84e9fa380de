// The effect library over a data folder: definitions loose and packed, names
// and types without regard to case, types it does not know passed over, and
// sound effects made from definitions.

#include "engine/effects/EffectLibrary.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/base/ClassTable.h"
#include "core/io/PackageWriter.h"
#include "engine/effects/SoundEffect.h"
#include "engine/sound/SoundClip.h"
#include "tests/engine/sound/SoundFixture.h"

namespace {

// Puts definition files into the fixture's data folder and looks at what the library makes of
// them. Tests that need no files add definitions to the library directly.
class EffectLibraryTest : public SoundFixture
{
protected:
    // The name may hold a subfolder, which is how a file below data/effect is made.
    void Definition(const std::string& name, const std::string& text) { folder->Write("data/effect/" + name, text); }
    // The names in the library's own order, so a comparison checks order and repeats as well as
    // presence.
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (const EffectDefinition& definition : library.GetDefinitions())
            names.push_back(definition.name);
        return names;
    }
    // Gives "(none)" for a key that is not there, which no definition here uses as a value. The
    // at() throws for an index past the end, so a missing definition fails the test instead of
    // reading beyond the vector.
    std::string Value(size_t index, const char* key) const
    {
        std::string value;
        library.GetDefinitions().at(index).properties.GetString(key, value, "(none)");
        return value;
    }

    EffectLibrary library;
};

TEST_F(EffectLibraryTest, LoadReadsEveryDefinitionOfTheFolder)
{
    // Of these six files two are loaded. The others fall out for one reason each: a line without
    // =, another extension, a subfolder, and a place outside data/effect. The extension's case
    // does not matter, as Lamp.TXT shows.
    Definition("splash.txt", "Type=Sound\nVolume=40\n");
    Definition("Lamp.TXT", "Type=Light\n\nColor=1,0,0\n");
    Definition("broken.txt", "Type=Sound\nVolume 40\n");
    Definition("notes.ini", "Type=Sound\n");
    Definition("sub/deeper.txt", "Type=Sound\n");
    folder->Write("data/elsewhere.txt", "Type=Sound\n");

    EXPECT_TRUE(library.Load());
    // The names come without their extension, and Lamp stands before splash although it was
    // written after it.
    EXPECT_EQ(Names(), (std::vector<std::string>{"Lamp", "splash"}));
    EXPECT_EQ(Value(0, "Type"), "Light");
    EXPECT_EQ(Value(0, "Color"), "(none)") << "reading stopped at the empty line";
    EXPECT_EQ(Value(1, "VOLUME"), "40");
    EXPECT_TRUE(log->Lines().empty()) << "left out silently";

    // Load again starts from nothing.
    folder->Write("data/effect/splash.txt", "Type=Sound\nVolume=41\n");
    EXPECT_TRUE(library.Load());
    // Still two names, not four: the second Load replaced the first one's definitions, and the
    // changed volume was read anew.
    EXPECT_EQ(Names(), (std::vector<std::string>{"Lamp", "splash"}));
    EXPECT_EQ(Value(1, "Volume"), "41");
    library.Clear();
    EXPECT_TRUE(library.GetDefinitions().empty());
}

TEST_F(EffectLibraryTest, ADefinitionBothLooseAndPackedIsLoadedTwiceLooseFirst)
{
    PackageWriter writer;
    // The packed copy has volume 10 and the loose one 90, so the value tells which of the two
    // equal names is meant.
    const std::string packed = "Type=Sound\nVolume=10\n";
    ASSERT_TRUE(writer.Add("data\\effect\\both.txt", std::vector<uint8_t>(packed.begin(), packed.end())));
    // The blank CR LF line ends this definition, so its volume stays 20 and the 30 after it is not
    // read.
    const std::string only = "Type=Sound\r\nVolume=20\r\n\r\nVolume=30\r\n";
    ASSERT_TRUE(writer.Add("data\\effect\\packed.txt", std::vector<uint8_t>(only.begin(), only.end())));
    ASSERT_TRUE(writer.Write(folder->Path("data/effects.dat")));
    Definition("both.txt", "Type=Sound\nVolume=90\n");
    // The file system is made anew once the package is written, so that data/effects.dat is there
    // when it is constructed.
    files = std::make_unique<DataFileSystem>();

    EXPECT_TRUE(library.Load());
    ASSERT_EQ(Names(), (std::vector<std::string>{"both", "both", "packed"}));
    EXPECT_EQ(Value(0, "Volume"), "90") << "the loose file comes first";
    EXPECT_EQ(Value(2, "Volume"), "20") << "a packed CR LF file ends at its empty line";

    // The effect handed back has volume 90, so with two definitions of one name it comes from the
    // first, the loose one.
    Effect* effect = library.CreateEffects("both", Vec3(), Vec3());
    ASSERT_TRUE(effect);
    EXPECT_EQ(static_cast<SoundEffect*>(effect)->Volume, 90);
}

TEST_F(EffectLibraryTest, NamesAndTypesIgnoreCaseAndUnknownTypesArePassedOver)
{
    // Two definitions share the name jet. Smoke is no type the library knows, so the first makes
    // nothing and must not stop the second from making the sound.
    EffectDefinition odd;
    odd.name = "jet";
    odd.properties.Add("Type", "Smoke");
    library.Add(odd);
    EffectDefinition voiced;
    voiced.name = "jet";
    voiced.properties.Add("type", "SOUND");
    voiced.properties.Add("volume", "70");
    library.Add(voiced);
    EffectDefinition untyped;
    untyped.name = "plain";
    library.Add(untyped);

    // The name asked for, the type and the volume key are each written in another case than the
    // code would use, and all are still found.
    Effect* effect = library.CreateEffects("JET", Vec3(10, 20, 30), Vec3(0, 1, 0));
    ASSERT_TRUE(effect);
    ASSERT_TRUE(effect->IsKindOf(ClassIds::SoundEffect));
    auto* made = static_cast<SoundEffect*>(effect);
    EXPECT_EQ(made->Volume, 70);
    EXPECT_EQ(made->position, Vec3(10, 20, 30));
    // In the object table, in no list, without an owner.
    EXPECT_EQ(table.FindObject(effect->handle), effect);
    EXPECT_TRUE(effect->owner.IsNull());

    EXPECT_EQ(library.CreateEffects("plain", Vec3(), Vec3()), nullptr) << "no type";
    EXPECT_EQ(library.CreateEffects("nothing", Vec3(), Vec3()), nullptr) << "no definition";
}

// Sprays load their pictures and need a device: the particle emitter's tests make theirs through the library.
TEST_F(EffectLibraryTest, LampsAreMadeByTheirClass)
{
    EffectDefinition lamp;
    lamp.name = "lamp";
    lamp.properties.Add("TYPE", "light");
    library.Add(lamp);
    // Counted before, so that the check below also shows that exactly one object joined the table.
    const int objects = table.GetObjects().GetCount();
    Effect* light = library.CreateEffects("LAMP", Vec3(), Vec3());
    ASSERT_NE(light, nullptr);
    EXPECT_EQ(light->GetClassId(), ClassIds::LightEffect);
    EXPECT_EQ(table.GetObjects().GetCount(), objects + 1);
}

TEST_F(EffectLibraryTest, SoundDefinitionsTakeTheirKeysAndDefaults)
{
    REQUIRE_WAVE_FIXTURES();
    // The returned path goes into the definition and is later compared with the clip's name, so
    // the clip must keep the path as written.
    const std::string path = UseFixture("mono16.wav");
    Definition("water.txt", "Type=Sound\nPath=" + path + "\nMinDist=24\nMaxDist=480\nVolume=50\nLoop=1\n");
    Definition("plain.txt", "Type=Sound\n");
    ASSERT_TRUE(library.Load());

    auto* water = static_cast<SoundEffect*>(library.CreateEffects("water", Vec3(1, 2, 3), Vec3()));
    ASSERT_TRUE(water);
    EXPECT_EQ(water->MinDist, 24.0f);
    EXPECT_EQ(water->MaxDist, 480.0f);
    EXPECT_EQ(water->Volume, 50);
    EXPECT_TRUE(water->Loop);
    // The definition has no Duration, so the effect takes it from the clip.
    EXPECT_FLOAT_EQ(water->Duration, 0.5f) << "the clip's length";
    ASSERT_TRUE(water->GetClip());
    EXPECT_EQ(water->GetClip()->GetName(), path);
    ASSERT_TRUE(water->GetBuffer());
    // The buffer's volume is in hundredths of a decibel: 50 % gives 2000 x log10(0.5) = -602.06,
    // kept as the whole number -602.
    EXPECT_EQ(water->GetBuffer()->GetVolume(), -602);
    EXPECT_EQ(water->GetBuffer()->GetMinDistance(), 24.0f);
    EXPECT_EQ(water->GetBuffer()->GetMaxDistance(), 480.0f);
    EXPECT_TRUE(water->GetBuffer()->IsPlaying());

    auto* plain = static_cast<SoundEffect*>(library.CreateEffects("plain", Vec3(), Vec3()));
    ASSERT_TRUE(plain);
    // With only a type given, each of these values is the effect's own default.
    EXPECT_EQ(plain->MinDist, 48.0f);
    EXPECT_EQ(plain->MaxDist, 5952.0f);
    EXPECT_EQ(plain->Volume, 100);
    EXPECT_FALSE(plain->Loop);
    ASSERT_TRUE(plain->GetClip());
    EXPECT_EQ(plain->GetClip()->GetName(), "data\\default\\default.wav");
    EXPECT_FLOAT_EQ(plain->Duration, 0.2f) << "the default sound's length";
    EXPECT_EQ(log->Lines().size(), 0u) << "the default path is no missing file";
}

TEST_F(EffectLibraryTest, ValuesThatAreNotNumbersReadAsTheTextConversionsGiveThem)
{
    // Numbers are read from the start for as long as they make sense: "75%" gives 75, "1.5
    // seconds" gives 1.5, and "abc" gives 0 rather than the default of 48.
    Definition("odd.txt", "Type=Sound\nMinDist=abc\nMaxDist=  250.5ft\nVolume=75%\nDuration=1.5 seconds\nLoop=yes\n");
    Definition("odd2.txt", "Type=Sound\nVolume=-20\nDuration=-3\nLoop=2\nMinDist=1e3\n");
    ASSERT_TRUE(library.Load());
    auto* odd = static_cast<SoundEffect*>(library.CreateEffects("odd", Vec3(), Vec3()));
    ASSERT_TRUE(odd);
    EXPECT_EQ(odd->MinDist, 0.0f) << "no number: 0";
    EXPECT_EQ(odd->MaxDist, 250.5f) << "blanks skipped, read as far as it goes";
    EXPECT_EQ(odd->Volume, 75);
    EXPECT_EQ(odd->Duration, 1.5f);
    EXPECT_FALSE(odd->Loop) << "\"yes\" is the integer 0";
    ASSERT_TRUE(odd->GetBuffer());
    // The effect keeps the 0 it read while the buffer stays at 1, so the two can differ.
    EXPECT_EQ(odd->GetBuffer()->GetMinDistance(), 1.0f) << "a minimum distance of 0 is refused by the sound layer";

    auto* odd2 = static_cast<SoundEffect*>(library.CreateEffects("odd2", Vec3(), Vec3()));
    ASSERT_TRUE(odd2);
    // The field keeps the value as read; only the buffer's volume is limited, to -10000.
    EXPECT_EQ(odd2->Volume, -20);
    EXPECT_EQ(odd2->GetBuffer()->GetVolume(), -10000) << "below 0 % is silence";
    EXPECT_FLOAT_EQ(odd2->Duration, 0.2f) << "a negative duration takes the clip's";
    // The flag is read as an integer, and 2 counts as true just as 1 does.
    EXPECT_TRUE(odd2->Loop);
    EXPECT_EQ(odd2->MinDist, 1000.0f);
}

} // namespace
