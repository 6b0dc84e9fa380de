// The records of fountains and waterfalls in landscapes: saved, opened and saved again to the same objects; records
// whose numbers are none, infinite or huge and whose model paths lead nowhere open quickly to finite water.

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/effects/ParticleEmitter.h"
#include "tests/app/document/FuzzSeed.h"
#include "tests/objects/water/WaterFeatureTestSupport.h"

namespace {

// Round-trips water features through the scene's text format held in memory. The fixture saves the
// scene to a string, opens such a string as a document, and cuts class records out of it so that
// two saves can be compared without their handles. The tests build objects or splice handwritten
// records into a saved file, open the result, then fetch the objects anew by class and run the
// walkthrough on them to look at their meshes and emitters. Two of the texts are also checked as
// fuzz seeds, with the block of default properties removed.
class WaterFeatureFilesTest : public WaterFeatureFixture
{
protected:
    std::string Saved()
    {
        const std::vector<uint8_t> bytes = scene->SaveToMemory();
        return std::string(bytes.begin(), bytes.end());
    }
    // Cuts from [DefaultProps] up to, but not including, [ViewSettings. If either mark is absent
    // or they stand in the other order, the text comes back whole.
    static std::string WithoutDefaults(const std::string& file)
    {
        std::string text = file;
        const size_t begin = text.find("[DefaultProps]");
        const size_t end = text.find("[ViewSettings");
        if (begin != std::string::npos && end != std::string::npos && end > begin)
            text.erase(begin, end - begin);
        return text;
    }
    // Settles the scene after the load, whether or not it succeeded, so callers can look at the
    // objects as soon as this returns true.
    bool Open(const std::string& text, const char* name)
    {
        const bool opened = scene->OpenFromMemory(reinterpret_cast<const uint8_t*>(text.data()), text.size(), name);
        Settle();
        return opened;
    }
    // The records of the class without their own handles, sorted.
    static std::vector<std::string> Records(const std::string& file, const std::string& className)
    {
        // Records from the default properties onward are left out. Without that section the
        // position is npos, and the search runs to the end of the text.
        const size_t end = file.find("[DefaultProps]");
        std::vector<std::string> records;
        const std::string head = "[Class]=" + className + "\n";
        // The line break at the end of the head makes the class name match whole, so a longer name
        // that begins the same way is not taken.
        for (size_t at = file.find(head); at != std::string::npos && at < end; at = file.find(head, at + 1)) {
            const size_t next = file.find("[Class]=", at + 1);
            // A record ends at the next class line or at the default properties, whichever comes
            // first. If neither follows, the count exceeds the text and substr stops at its end.
            std::string record = file.substr(at, std::min(next, end) - at);
            const size_t line = record.find('\n');
            // The end of the second line after the class line: the first search finds the end of
            // the Index line, the second that of the Magic line. The erase then drops both lines
            // with their breaks and keeps the parent's Index and Magic, which follow.
            const size_t magic = record.find('\n', record.find('\n', line + 1) + 1);
            record.erase(line + 1, magic - line);
            records.push_back(record);
        }
        // Sorted, so that the order in which a save writes the objects does not matter to the
        // comparison.
        std::sort(records.begin(), records.end());
        return records;
    }
    // The cast is unchecked, so the class id must be the one that belongs to T.
    template <class T>
    std::vector<T*> OfClass(int classId)
    {
        std::vector<T*> out;
        for (Object* object : Contents())
            if (object->IsKindOf(classId))
                out.push_back(static_cast<T*>(object));
        return out;
    }
    // A record of the class with the handle and the keys after the parent's handle.
    static std::string Record(const char* className, int index, const std::string& keys)
    {
        // The index serves as the magic too, so distinct indices give distinct handles. The parent
        // is written as -1 and 0.
        return std::string("[Class]=") + className + "\nIndex=" + std::to_string(index) +
               "\nMagic=" + std::to_string(index) + "\nIndex=-1\nMagic=0\n" + keys;
    }
};

} // namespace

TEST_F(WaterFeatureFilesTest, FountainsAndWaterfallsOpenToTheSameRecords)
{
    Fountain* fountain = AddFountain(Fountain::kDefaultModel, Vec3(600, 0, 600));
    fountain->SetWaterValues(45.0f, 30.0f, 75.0f, 20.0f, 80);
    AddFountain("data\\fountain\\bell.ism", Vec3(900, 0, 600));
    AddWaterfall(Waterfall::kDefaultModel, Vec3(600, 0, 900));
    Settle();
    const std::string first = Saved();
    EXPECT_NE(first.find("FlowRate=45.000000\nTransparency=30.000000\nSpraySize=75.000000\n"
                         "SprayDensity=20.000000\nSoundVolume=80\n"),
              std::string::npos);
    ASSERT_TRUE(Open(first, "water_features_placed.qdt"));
    // Two fountains, not four: opening replaces the contents instead of adding to them.
    ASSERT_EQ(OfClass<Fountain>(ClassIds::Fountain).size(), 2u);
    ASSERT_EQ(OfClass<Waterfall>(ClassIds::Waterfall).size(), 1u);
    const std::string second = Saved();
    EXPECT_EQ(Records(second, "Fountain"), Records(first, "Fountain"));
    EXPECT_EQ(Records(second, "Waterfall"), Records(first, "Waterfall"));
    ExpectFuzzSeed("scene_open", "water_features_placed.qdt", WithoutDefaults(first));
}

TEST_F(WaterFeatureFilesTest, HostileRecordsOpenToFiniteWaterAndKeepTheirValues)
{
    // The records go before a fountain's as the program writes one.
    AddFountain(Fountain::kDefaultModel, Vec3(600, 0, 600));
    Settle();
    std::string file = Saved();
    const std::string placement = "Elevation=0.000000\nPos=600.000000,0.000000,600.000000\n"
                                  "Size=0.000000,0.000000,0.000000\nAngles=0.000000,0.000000,0.000000\n"
                                  "AlignToTerrain=0\nAspect=1\n";
    std::string records;
    // Each number appears infinite or huge, with both signs among the records. The third record
    // leaves out Transparency, SprayDensity and SoundVolume, so a record with missing keys is
    // opened too.
    const struct
    {
        const char* path;
        const char* values;
    } fountains[] = {
        {"data\\fountain\\..\\..\\..\\etc\\passwd", "FlowRate=inf\nTransparency=-inf\nSpraySize=1e30\n"
                                                    "SprayDensity=-1e30\nSoundVolume=2147483647\n"},
        {"/etc/passwd", "FlowRate=-1e30\nTransparency=1e30\nSpraySize=-inf\nSprayDensity=inf\n"
                        "SoundVolume=-2147483648\n"},
        {"data\\fountain\\trumpet.ism", "FlowRate=1e30\nSpraySize=1e30\n"},
    };
    // The fountains take the handles 900 to 902 and the waterfall 903.
    int index = 900;
    for (const auto& f : fountains)
        records += Record("Fountain", index++, std::string("Path=") + f.path + "\n" + placement + f.values);
    records += Record("Waterfall", index++,
                      "Path=data\\waterfall\\..\\..\\..\\..\\root\\x.ism\n"
                      "Elevation=1e30\nPos=1e30,0,-1e30\nSize=1e30,1e30,1e30\nAngles=0,0,0\nAlignToTerrain=0\n"
                      "Aspect=1\n");
    // Inserting at the start of an existing record puts the new ones between whole records.
    const size_t at = file.find("[Class]=Fountain");
    ASSERT_NE(at, std::string::npos);
    file.insert(at, records);
    ASSERT_TRUE(Open(file, "water_features_placed_hostile.qdt"));
    const std::vector<Fountain*> opened = OfClass<Fountain>(ClassIds::Fountain);
    // The three inserted fountains and the one placed before the save: no record may be dropped
    // for its values.
    ASSERT_EQ(opened.size(), 4u);
    std::vector<Object*> all(opened.begin(), opened.end());
    for (Waterfall* waterfall : OfClass<Waterfall>(ClassIds::Waterfall))
        all.push_back(waterfall);
    StartWalkthrough(all);
    for (Fountain* one : opened) {
        // A model must be there even where the path leads to none.
        ASSERT_NE(one->GetModel(), nullptr);
        EXPECT_TRUE(std::isfinite(one->PartEffectScale()));
        for (ModelNode* node : Nodes(*one, "WaterMesh"))
            for (const MeshVertex& v : VerticesOf(*node->meshes[0]))
                ASSERT_TRUE(std::isfinite(v.position.x) && std::isfinite(v.position.y) && std::isfinite(v.position.z));
    }
    // The list can hold other effects as well, so those that are not particle emitters are passed
    // over.
    for (int i = 0; i < scene->GetEffects().GetCount(); ++i) {
        if (auto* emitter = dynamic_cast<ParticleEmitter*>(scene->GetEffects().GetAt(i))) {
            ASSERT_TRUE(std::isfinite(emitter->MinSize) && std::isfinite(emitter->MaxSize) &&
                        std::isfinite(emitter->Vel.y));
        }
    }
    EndWalkthrough(all);
    // The values stand as stored.
    const std::string saved = Saved();
    // Limits apply where the water is built, not to the stored numbers, so a save writes back what
    // was read.
    EXPECT_NE(saved.find("FlowRate=inf\nTransparency=-inf\n"), std::string::npos);
    EXPECT_NE(saved.find("SoundVolume=-2147483648\n"), std::string::npos);
    ExpectFuzzSeed("scene_open", "water_features_placed_hostile.qdt", WithoutDefaults(file));
}

TEST_F(WaterFeatureFilesTest, AFountainStoredWithNoNumbersBuildsFiniteWater)
{
    Pond* pond = AddPond(Rectangle(200, 200, 400, 400));
    auto* fountain = static_cast<Fountain*>(app.CreateObject(ClassIds::Fountain));
    // The model is made before the record that names its path is read.
    MakeModel("data\\fountain\\nan.ism", {{"basin", Solid(Vec3(-20, 0, -20), Vec3(20, 4, 20))},
                                          {"fx_bell", Marker(Vec3(0, 30, 0))},
                                          {"fx_spray", Marker(Vec3(0, 20, 0))}});
    Read(*fountain, "Path=data\\fountain\\nan.ism\nElevation=0\nPos=400,0,400\nSize=0,0,0\nAngles=0,0,0\n"
                    "AlignToTerrain=0\nAspect=1\nFlowRate=nan\nTransparency=nan\nSpraySize=nan\nSprayDensity=nan\n"
                    "SoundVolume=0\n");
    scene->AddObject(fountain, true);
    Settle();
    // The getter still returns the NaN. NaN compares false with every number, so a plain range
    // check can let it through, and the mesh, scale and alpha below need their own look.
    EXPECT_TRUE(std::isnan(fountain->GetFlowRate()));
    StartWalkthrough({pond, fountain});
    // The single mesh is asserted first because the loop below indexes the list without a check.
    ASSERT_EQ(Nodes(*fountain, "WaterMesh").size(), 1u);
    for (const MeshVertex& v : VerticesOf(*Nodes(*fountain, "WaterMesh")[0]->meshes[0]))
        ASSERT_TRUE(std::isfinite(v.position.x) && std::isfinite(v.position.y) && std::isfinite(v.position.z));
    EXPECT_TRUE(std::isfinite(fountain->PartEffectScale()));
    EXPECT_TRUE(std::isfinite(fountain->WaterAlpha()));
    EndWalkthrough({pond, fountain});
}
