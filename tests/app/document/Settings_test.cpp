// The program's settings without a display: defaults, the program-wide values
// in the store, the "[Settings]" block of landscape files, the time-of-day
// presets, the ambient sounds, the user folders and the values the lower
// layers read.

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>

#include "app/document/Settings.h"
#include "app/document/SettingsListener.h"
#include "app/document/SettingsRenderHost.h"
#include "core/io/DataFileSystem.h"
#include "core/DataTestSupport.h"
#include "core/io/MemoryDataStream.h"
#include "core/io/PropertyStream.h"
#include "core/text/Units.h"
#include "engine/model/Model.h"
#include "platform/settings/MemorySettingsStore.h"
#include "platform/settings/QtSettingsStore.h"
#include "support/app/AppFixture.h"

namespace {

namespace fs = std::filesystem;

// The whole text a property writer wrote into a memory stream.
class TextSink
{
public:
    // Room for 65536 bytes. The text handed out ends at the stream's position, so the unused rest
    // of the buffer is not part of it.
    TextSink() { stream.Allocate(1 << 16); }
    std::string Text() { return std::string(reinterpret_cast<const char*>(stream.GetData()), stream.Tell()); }

    MemoryDataStream stream;
    // Declared after the stream because it is built from the stream's address; the order of these
    // two members must stay.
    PropertyStream properties{&stream};
};

// A property stream over a text.
class TextSource
{
public:
    // Takes the length from the string, so a text with zero bytes in it, as the random test makes,
    // is passed on whole.
    explicit TextSource(const std::string& text) { stream.SetData(text.data(), static_cast<uint32_t>(text.size())); }

    MemoryDataStream stream;
    PropertyStream properties{&stream};
};

// A new landscape's "[Settings]" block as the program writes it.
const char* const kDefaultBlock = "[Settings]=0\n"
                                  "FullScreenRes=800,600\n"
                                  "MovieRes=640,480\n"
                                  "MovieCodec=0\n"
                                  "ShadowQuality=2\n"
                                  "LVViewFactors=0.005000,0.005000\n"
                                  "LVViewWalkHeight=60.000000\n"
                                  "LVCameraEnabled=0\n"
                                  "LVCameraIndex=0\n"
                                  "AutoDim=1\n"
                                  "AngleSnap=1\n"
                                  "GridSnap=1\n"
                                  "GridSize=48.000000\n"
                                  "AngleSnapSize=1.570796\n"
                                  "ShowGrid=1\n"
                                  "AmbientSound=Default\n"
                                  "SoundVolume=100\n"
                                  "TimeOfDay=1\n"
                                  "WindAmt=2\n"
                                  "WildlifeAmt=2\n"
                                  "TerrainSize=2688.000000\n"
                                  "TerrainRes=6.000000\n"
                                  "PerspLocked=0\n"
                                  "CompassPos=2768.000000,0.000000,1344.000000\n"
                                  "CompassAngle=0.000000\n"
                                  "CompassSize=600.000000\n"
                                  "PrintScaleWorld=120.000000\n"
                                  "PrintScalePaper=1.000000\n"
                                  "GridColor=3233340414\n"
                                  "PlantGrowth=0\n"
                                  "BackPicEnabled=0\n"
                                  "BackPicTex=\n"
                                  "BackPicCameraHeight=69.000000\n"
                                  "BackPicCameraFov=36.000000\n"
                                  "BackPicCameraAngle=0.000000\n"
                                  "BackPicCameraZoom=100.000000\n"
                                  "BackPicCameraPan=0.000000,0.000000\n";

// A block in which every key differs from a new landscape's value.
const char* const kChangedBlock = "FileVersion=202\n"
                                  "[Settings]=7\n"
                                  "FullScreenRes=1024,768\n"
                                  "MovieRes=320,240\n"
                                  "MovieCodec=1196444237\n"
                                  "ShadowQuality=3\n"
                                  "LVViewFactors=0.010000,0.020000\n"
                                  "LVViewWalkHeight=70.500000\n"
                                  "LVCameraEnabled=1\n"
                                  "LVCameraIndex=4\n"
                                  "AutoDim=0\n"
                                  "AngleSnap=0\n"
                                  "GridSnap=0\n"
                                  "GridSize=24.000000\n"
                                  "AngleSnapSize=0.785398\n"
                                  "ShowGrid=0\n"
                                  "AmbientSound=data\\sound\\ambient\\frogs.wav\n"
                                  "SoundVolume=55\n"
                                  "TimeOfDay=4\n"
                                  "WindAmt=3\n"
                                  "WildlifeAmt=1\n"
                                  "TerrainSize=5000.000000\n"
                                  "TerrainRes=12.000000\n"
                                  "PerspLocked=1\n"
                                  "CompassPos=10.000000,20.000000,30.000000\n"
                                  "CompassAngle=45.000000\n"
                                  "CompassSize=900.000000\n"
                                  "PrintScaleWorld=240.000000\n"
                                  "PrintScalePaper=2.000000\n"
                                  "GridColor=16711680\n"
                                  "PlantGrowth=18\n"
                                  "BackPicEnabled=1\n"
                                  "BackPicTex=data\\pictures\\site.jpg\n"
                                  "BackPicCameraHeight=80.000000\n"
                                  "BackPicCameraFov=40.000000\n"
                                  "BackPicCameraAngle=5.000000\n"
                                  "BackPicCameraZoom=150.000000\n"
                                  "BackPicCameraPan=0.250000,-0.500000\n"
                                  "[SceneObjects]=0\n";

// The tolerance is absolute and applies to each component by itself, not to the distance between
// the vectors.
void ExpectVecNear(const Vec3& actual, const Vec3& expected, float tolerance = 0.001f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// A fresh application, a scratch home folder with a data tree, the log in a
// file, the user folders inside the scratch folder and an empty store.
class SettingsTest : public AppFixture
{
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        services.MakeScratchFolder(folder);
        services.CaptureLog(log);
        services.OpenDataFiles(files);
        // Hands over the address of the flag and not its value, so a test can still take the user
        // folders away after the setup has run.
        services.UseScratchUserFolders(&userFoldersNamed);
    }

    // A failed save is reported here, but the text written so far is returned all the same, so the
    // caller's comparison still runs.
    std::string Saved(const Settings& settings)
    {
        TextSink sink;
        EXPECT_TRUE(settings.Save(sink.properties));
        return sink.Text();
    }

    // Returns what Load reports: false means that the text had no settings section. Whether that
    // is right is for the caller to judge.
    bool LoadText(Settings& settings, const std::string& text)
    {
        TextSource source(text);
        return settings.Load(source.properties);
    }

    int LogCount(const std::string& text) const { return log->CountLinesWith(text); }

    MemorySettingsStore store;
    std::unique_ptr<ScratchFolder> folder;
    std::unique_ptr<LogCapture> log;
    std::unique_ptr<DataFileSystem> files;
    // Read through its address by the services; a test clears it before the folders are asked for.
    bool userFoldersNamed = true;
};

// ---- Defaults and the program-wide values ----

TEST_F(SettingsTest, ResetOnAnEmptyStoreGivesEveryDefault)
{
    Settings settings(store);
    EXPECT_EQ(Settings::Get(), &settings);
    // Compares the block as text, so the key order, the number format and each default are all
    // fixed here. A new key or a changed default needs the same change in the expected block.
    EXPECT_EQ(Saved(settings), kDefaultBlock);

    // Program-wide values.
    EXPECT_FALSE(settings.IsMetric());
    EXPECT_FALSE(settings.IsLVViewInverted());
    EXPECT_TRUE(settings.IsLVViewAutoLevel());
    EXPECT_EQ(settings.GetAutoSaveFreq(), 10.0f);
    EXPECT_FALSE(settings.IsAutoSaveEnabled());
    EXPECT_TRUE(settings.IsHWAccelAllowed());
    EXPECT_TRUE(settings.IsCoronas());
    EXPECT_TRUE(settings.IsGamma());
    EXPECT_FALSE(settings.IsAntiAliasing());
    EXPECT_FALSE(settings.IsAnisotropicFiltering());
    EXPECT_TRUE(settings.IsShowIntro());
    EXPECT_TRUE(settings.IsHighlighting());
    EXPECT_EQ(settings.GetPlantZoneMap(), 0);
    EXPECT_EQ(settings.GetUIColorScheme(), 5);
    EXPECT_EQ(settings.GetMatWizardType(), 5);
    EXPECT_EQ(settings.GetModelWizardType(), 0);
    EXPECT_EQ(store.Count(), 0u) << "reading writes nothing";

    // Values of the run.
    EXPECT_EQ(settings.GetTimeOfDay(), 1);
    EXPECT_EQ(settings.GetTimeOfDayPreset().name, "morning");
    EXPECT_TRUE(settings.liveviewFullScreen);
    EXPECT_EQ(settings.gridSnapDistance, 400.0f);
    // Ten degrees in radians, about 0.1745. The setting is held in radians.
    EXPECT_FLOAT_EQ(settings.angleSnapTolerance, 10.0f * 3.14159265f / 180.0f);
    EXPECT_TRUE(settings.liveviewNavigation);
    EXPECT_EQ(settings.GetDebugFlags(), 0u);
    EXPECT_EQ(settings.optionFlags, 12u);
    EXPECT_EQ(settings.drawingFlags, 0u);
    EXPECT_EQ(settings.GetDisplayFlags(), 0u);
    EXPECT_EQ(settings.GetBackPicture(), BackPictureSettings());
    EXPECT_EQ(settings.GetBackPicture().cameraHeight, 69.0f);
    EXPECT_EQ(settings.GetPlantSearch(), PlantSearch());
    EXPECT_TRUE(settings.GetPlantSearch().allCategories && settings.GetPlantSearch().allZones);
    // Without a graphics device there are no environment maps.
    EXPECT_EQ(settings.GetEnvironmentCube(), nullptr);
    EXPECT_EQ(settings.GetEnvironmentTexture(), nullptr);
}

TEST_F(SettingsTest, ResetTakesTheProgramWideValuesFromTheStoreAndCountsOnlyValuesAboveZeroAsOn)
{
    // Each row stores one value before the settings are built. On and off values count as on above
    // zero, so 7 is on and -1 is off. The wizard types are limited as well: the material type
    // accepts 9 and turns 12 into its default 5, while the model type accepts 10 and turns 11 into
    // 0.
    struct Case
    {
        const char* key;
        int32_t stored;
        std::function<int32_t(const Settings&)> read;
        int32_t expected;
    };
    const Case cases[] = {
        {"Metric", 1, [](const Settings& s) { return s.IsMetric(); }, 1},
        {"Metric", 7, [](const Settings& s) { return s.IsMetric(); }, 1},
        {"LVViewInverted", 1, [](const Settings& s) { return s.IsLVViewInverted(); }, 1},
        {"LVViewAutoLevel", 0, [](const Settings& s) { return s.IsLVViewAutoLevel(); }, 0},
        {"LVViewAutoLevel", -1, [](const Settings& s) { return s.IsLVViewAutoLevel(); }, 0},
        {"AutoSaveFreq", 25, [](const Settings& s) { return static_cast<int32_t>(s.GetAutoSaveFreq()); }, 25},
        {"AutoSaveEnabled", 1, [](const Settings& s) { return s.IsAutoSaveEnabled(); }, 1},
        {"HWAccelAllowed", 0, [](const Settings& s) { return s.IsHWAccelAllowed(); }, 0},
        {"Coronas", 0, [](const Settings& s) { return s.IsCoronas(); }, 0},
        {"Gamma", 0, [](const Settings& s) { return s.IsGamma(); }, 0},
        {"AntiAliasing", 1, [](const Settings& s) { return s.IsAntiAliasing(); }, 1},
        {"AnisotropicFiltering", 1, [](const Settings& s) { return s.IsAnisotropicFiltering(); }, 1},
        {"ShowIntro", 0, [](const Settings& s) { return s.IsShowIntro(); }, 0},
        {"Highlighting", 0, [](const Settings& s) { return s.IsHighlighting(); }, 0},
        {"PlantZoneMap", 3, [](const Settings& s) { return s.GetPlantZoneMap(); }, 3},
        {"UIColorScheme", 2, [](const Settings& s) { return s.GetUIColorScheme(); }, 2},
        {"MatWizardType", 9, [](const Settings& s) { return s.GetMatWizardType(); }, 9},
        {"MatWizardType", 12, [](const Settings& s) { return s.GetMatWizardType(); }, 5},
        {"MatWizardType", -1, [](const Settings& s) { return s.GetMatWizardType(); }, 5},
        {"ModelWizardType", 10, [](const Settings& s) { return s.GetModelWizardType(); }, 10},
        {"ModelWizardType", 11, [](const Settings& s) { return s.GetModelWizardType(); }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " = " + std::to_string(c.stored));
        store.Clear();
        // Stored before the settings are constructed, since the constructor reads the store.
        store.SetInt("Settings", c.key, c.stored);
        Settings settings(store);
        EXPECT_EQ(c.read(settings), c.expected);
        // A reset reads them again.
        store.Clear();
        // The store is empty now, so the reset has to bring back the defaults. Comparing with
        // settings built on the same empty store avoids listing each default a second time.
        settings.Reset();
        Settings fresh(store);
        EXPECT_EQ(c.read(settings), c.read(fresh)) << "after a reset over an empty store";
    }
}

TEST_F(SettingsTest, SettersWriteAtOnceAndASecondSettingsReadsThemBack)
{
    // Each setter gets a value that differs from the default, so a setter that wrote nothing would
    // leave the key missing and the value unchanged.
    struct Case
    {
        const char* key;
        std::function<void(Settings&)> set;
        int32_t stored;
        std::function<int32_t(const Settings&)> read;
    };
    const Case cases[] = {
        {"Metric", [](Settings& s) { s.SetMetric(true); }, 1, [](const Settings& s) { return s.IsMetric(); }},
        {"LVViewInverted", [](Settings& s) { s.SetLVViewInverted(true); }, 1,
         [](const Settings& s) { return s.IsLVViewInverted(); }},
        {"LVViewAutoLevel", [](Settings& s) { s.SetLVViewAutoLevel(false); }, 0,
         [](const Settings& s) { return s.IsLVViewAutoLevel(); }},
        {"AutoSaveFreq", [](Settings& s) { s.SetAutoSaveFreq(7.9f); }, 7,
         [](const Settings& s) { return static_cast<int32_t>(s.GetAutoSaveFreq() * 10.0f); }},
        {"AutoSaveEnabled", [](Settings& s) { s.SetAutoSaveEnabled(true); }, 1,
         [](const Settings& s) { return s.IsAutoSaveEnabled(); }},
        {"HWAccelAllowed", [](Settings& s) { s.SetHWAccelAllowed(false); }, 0,
         [](const Settings& s) { return s.IsHWAccelAllowed(); }},
        {"Coronas", [](Settings& s) { s.SetCoronas(false); }, 0, [](const Settings& s) { return s.IsCoronas(); }},
        {"Gamma", [](Settings& s) { s.SetGamma(false); }, 0, [](const Settings& s) { return s.IsGamma(); }},
        {"AntiAliasing", [](Settings& s) { s.SetAntiAliasing(true); }, 1,
         [](const Settings& s) { return s.IsAntiAliasing(); }},
        {"AnisotropicFiltering", [](Settings& s) { s.SetAnisotropicFiltering(true); }, 1,
         [](const Settings& s) { return s.IsAnisotropicFiltering(); }},
        {"ShowIntro", [](Settings& s) { s.SetShowIntro(false); }, 0, [](const Settings& s) { return s.IsShowIntro(); }},
        {"Highlighting", [](Settings& s) { s.SetHighlighting(false); }, 0,
         [](const Settings& s) { return s.IsHighlighting(); }},
        {"PlantZoneMap", [](Settings& s) { s.SetPlantZoneMap(4); }, 4,
         [](const Settings& s) { return s.GetPlantZoneMap(); }},
        {"UIColorScheme", [](Settings& s) { s.SetUIColorScheme(1); }, 1,
         [](const Settings& s) { return s.GetUIColorScheme(); }},
        {"MatWizardType", [](Settings& s) { s.SetMatWizardType(3); }, 3,
         [](const Settings& s) { return s.GetMatWizardType(); }},
        {"ModelWizardType", [](Settings& s) { s.SetModelWizardType(6); }, 6,
         [](const Settings& s) { return s.GetModelWizardType(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        store.Clear();
        Settings settings(store);
        c.set(settings);
        // The fallback of -99 is not a value any row stores, so a missing key cannot pass for a
        // written one.
        EXPECT_EQ(store.GetInt("Settings", c.key, -99), c.stored);
        EXPECT_EQ(store.Count(), 1u) << "only that value is written";
        Settings second(store);
        // The frequency is the one value that does not survive the store unchanged. The running
        // settings keep 7.9, the store holds the integer 7, and settings built later from that
        // store see 7.0.
        if (std::string(c.key) == "AutoSaveFreq") {
            EXPECT_EQ(settings.GetAutoSaveFreq(), 7.9f) << "kept as given";
            EXPECT_EQ(second.GetAutoSaveFreq(), 7.0f) << "read back truncated";
        } else {
            EXPECT_EQ(c.read(second), c.read(settings));
        }
    }
}

TEST_F(SettingsTest, TheAutoSaveFrequencyIsStoredTruncatedTowardZero)
{
    // The store holds whole numbers. Truncation toward zero turns -2.5 into -2, where rounding
    // down would give -3. Values too large for 32 bits stop at the nearest limit and a NaN becomes
    // 0; a plain cast is undefined for those, so the conversion has to treat them separately.
    Settings settings(store);
    const struct
    {
        float minutes;
        int32_t stored;
    } cases[] = {
        {7.9f, 7},
        {7.0f, 7},
        {0.5f, 0},
        {-2.5f, -2},
        {1e20f, INT32_MAX},
        {-1e20f, INT32_MIN},
        {std::numeric_limits<float>::quiet_NaN(), 0},
    };
    for (const auto& c : cases) {
        settings.SetAutoSaveFreq(c.minutes);
        EXPECT_EQ(store.GetInt("Settings", "AutoSaveFreq", -99), c.stored) << c.minutes;
    }
}

TEST_F(SettingsTest, AStoreThatCannotWriteKeepsTheValueForTheRun)
{
    // Set before the settings exist. The setter must change the value in memory first or
    // regardless of the write, so the user's choice holds for the run even though nothing is
    // stored.
    store.SetReadOnly(true);
    Settings settings(store);
    settings.SetMetric(true);
    EXPECT_TRUE(settings.IsMetric());
    EXPECT_EQ(store.Count(), 0u);
}

// ---- The "[Settings]" block ----

TEST_F(SettingsTest, LoadReadsEveryKeyInTheFilesOrderAndSaveWritesItBack)
{
    // The text starts with a line ahead of the section header, so Load has to find the section
    // first. After it, the keys follow in the order in which they are read.
    Settings settings(store);
    ASSERT_TRUE(LoadText(settings, kChangedBlock));
    EXPECT_EQ(settings.fullScreenRes, ScreenPoint(1024, 768));
    EXPECT_EQ(settings.movieRes, ScreenPoint(320, 240));
    EXPECT_EQ(settings.movieCodec, 1196444237u);
    EXPECT_EQ(settings.shadowQuality, 3);
    EXPECT_EQ(settings.lvViewFactors, Vec2(0.01f, 0.02f));
    EXPECT_EQ(settings.lvViewWalkHeight, 70.5f);
    EXPECT_TRUE(settings.lvCameraEnabled);
    EXPECT_EQ(settings.lvCameraIndex, 4);
    EXPECT_FALSE(settings.GetAutoDimensions());
    EXPECT_FALSE(settings.angleSnap);
    EXPECT_FALSE(settings.gridSnap);
    EXPECT_EQ(settings.gridSize, 24.0f);
    EXPECT_EQ(settings.angleSnapSize, 0.785398f);
    EXPECT_EQ(settings.ambientSound, "data\\sound\\ambient\\frogs.wav");
    EXPECT_EQ(settings.soundVolume, 55);
    EXPECT_EQ(settings.GetTimeOfDay(), 4);
    EXPECT_EQ(settings.GetWindAmount(), 3);
    EXPECT_EQ(settings.wildlifeAmount, 1);
    EXPECT_EQ(settings.terrainSize, 5000.0f);
    EXPECT_EQ(settings.terrainRes, 12.0f);
    EXPECT_EQ(settings.compassPos, Vec3(10, 20, 30));
    EXPECT_EQ(settings.compassAngle, 45.0f);
    EXPECT_EQ(settings.compassSize, 900.0f);
    EXPECT_EQ(settings.printScaleWorld, 240.0f);
    EXPECT_EQ(settings.printScalePaper, 2.0f);
    // The file gives 16711680, which is 0x00FF0000. The alpha byte is replaced on reading, giving
    // 0xC0FF0000.
    EXPECT_EQ(settings.GetGridColor(), 0xC0FF0000u);
    EXPECT_EQ(settings.plantGrowth, 18);
    const BackPictureSettings& picture = settings.GetBackPicture();
    EXPECT_TRUE(picture.enabled) << "read as stored; the picture checks its file when it loads";
    EXPECT_EQ(picture.picture, "data\\pictures\\site.jpg");
    EXPECT_EQ(picture.cameraHeight, 80.0f);
    EXPECT_EQ(picture.fieldOfView, 40.0f);
    EXPECT_EQ(picture.angle, 5.0f);
    EXPECT_EQ(picture.zoom, 150.0f);
    EXPECT_EQ(picture.pan, Vec2(0.25f, -0.5f));

    // Written back and read into fresh settings, the block is the same text.
    const std::string saved = Saved(settings);
    Settings copy(store);
    ASSERT_TRUE(LoadText(copy, saved));
    EXPECT_EQ(Saved(copy), saved);
    std::string expected = kChangedBlock;
    // Cuts the expected text down to the section itself, since the line before it and the next
    // section are not part of what Save writes.
    expected = expected.substr(expected.find("[Settings]"));
    expected = expected.substr(0, expected.find("[SceneObjects]"));
    // Four values are not written back as read. The number after the section name becomes 0, the
    // grid is saved as shown and the perspective as unlocked whatever the file said, and the grid
    // colour comes back with its alpha byte: 16711680 + 3221225472 = 3237937152.
    for (const char* fixed : {"[Settings]=7", "ShowGrid=0", "PerspLocked=1", "GridColor=16711680"}) {
        const std::string key = std::string(fixed).substr(0, std::string(fixed).find('='));
        const size_t at = expected.find(fixed);
        ASSERT_NE(at, std::string::npos);
        const std::string written = key == "[Settings]"    ? "[Settings]=0"
                                    : key == "ShowGrid"    ? "ShowGrid=1"
                                    : key == "PerspLocked" ? "PerspLocked=0"
                                                           : "GridColor=3237937152";
        expected.replace(at, std::string(fixed).size(), written);
    }
    EXPECT_EQ(saved, expected) << "only the ignored keys and the grid colour's alpha differ";
}

TEST_F(SettingsTest, AnExtraLineAfterGridSizeLeavesEveryLaterKeyAtItsDefault)
{
    // Keys are looked up in the file's order. A missing key does not use up the line in front of
    // it, but a line with an unknown key is not stepped over either, so all later keys fail to
    // match. Anyone adding a key to the block must keep this in mind: a reader that does not know
    // it loses the rest.
    std::string text = kChangedBlock;
    // The position just after the line break that ends the GridSize line.
    const size_t afterGridSize = text.find('\n', text.find("GridSize=")) + 1;
    text.insert(afterGridSize, "Unexpected=1\n");
    Settings settings(store);
    ASSERT_TRUE(LoadText(settings, text));
    // The keys before it were read ...
    EXPECT_EQ(settings.fullScreenRes, ScreenPoint(1024, 768));
    EXPECT_EQ(settings.shadowQuality, 3);
    EXPECT_FALSE(settings.gridSnap);
    EXPECT_EQ(settings.gridSize, 24.0f);
    // ... every later one keeps a new landscape's value.
    std::string expected = kDefaultBlock;
    const std::string saved = Saved(settings);
    const size_t from = expected.find("AngleSnapSize=");
    // Compares everything from the first key behind the inserted line to the end of the block, so
    // no later key can have been read by accident.
    EXPECT_EQ(saved.substr(saved.find("AngleSnapSize=")), expected.substr(from));
    EXPECT_EQ(settings.GetTimeOfDay(), 1);
    EXPECT_EQ(settings.GetWindAmount(), 2);
}

TEST_F(SettingsTest, TheGridColourAlwaysHasTheAlphaByte0xC0)
{
    // The top byte is replaced and the lower three are kept. For example 305419896 is 0x12345678
    // and reads as 0xC0345678, and -1 is all ones and reads as 0xC0FFFFFF. The last row already
    // has the right alpha and passes through unchanged.
    const struct
    {
        const char* stored;
        uint32_t read;
    } cases[] = {
        {"4278190080", 0xC0000000u}, {"0", 0xC0000000u},          {"305419896", 0xC0345678u},
        {"-1", 0xC0FFFFFFu},         {"3233340414", 0xC0B8DBFEu},
    };
    for (const auto& c : cases) {
        Settings settings(store);
        std::string text = kDefaultBlock;
        // The count of 20 is the length of the replaced text, ten characters of key and sign and
        // ten digits.
        text.replace(text.find("GridColor=3233340414"), 20, std::string("GridColor=") + c.stored);
        ASSERT_TRUE(LoadText(settings, text));
        EXPECT_EQ(settings.GetGridColor(), c.read) << c.stored;
    }
    Settings settings(store);
    // The setter follows the same rule as the reader, so code that passes an alpha of its own does
    // not get it back.
    settings.SetGridColor(0x11223344u);
    EXPECT_EQ(settings.GetGridColor(), 0xC0223344u);
}

TEST_F(SettingsTest, MissingKeysKeepTheCurrentValueExceptThoseWithAFixedDefault)
{
    // Each value is moved away from its default first, so that keeping it and resetting it can be
    // told apart after the load.
    Settings settings(store);
    settings.terrainSize = 100.0f;
    settings.terrainRes = 3.0f;
    settings.compassAngle = 33.0f;
    settings.gridSize = 12.0f;
    BackPictureSettings picture;
    picture.enabled = true;
    picture.picture = "data\\default\\default.jpg";
    picture.cameraHeight = 10.0f;
    picture.zoom = 50.0f;
    picture.pan = Vec2(1.0f, 2.0f);
    // Needed before the picture is set. Without the file the picture would be switched off at once
    // and the check below would stop the test.
    folder->Write("data/default/default.jpg", "x");
    settings.SetBackPicture(picture);
    ASSERT_TRUE(settings.IsBackPictureEnabled());

    ASSERT_TRUE(LoadText(settings, "[Settings]=0\n[SceneObjects]=0\n"));
    // With the keys missing, the lot size, the terrain cell, and the picture's switch, name and
    // pan go to fixed defaults. The picture camera's height and zoom, the compass angle and the
    // grid size keep what the settings held before the load.
    EXPECT_EQ(settings.terrainSize, 2688.0f);
    EXPECT_EQ(settings.terrainRes, 6.0f);
    EXPECT_FALSE(settings.GetBackPicture().enabled);
    EXPECT_EQ(settings.GetBackPicture().picture, "");
    EXPECT_EQ(settings.GetBackPicture().pan, Vec2());
    EXPECT_EQ(settings.GetBackPicture().cameraHeight, 10.0f);
    EXPECT_EQ(settings.GetBackPicture().zoom, 50.0f);
    EXPECT_EQ(settings.compassAngle, 33.0f);
    EXPECT_EQ(settings.gridSize, 12.0f);
}

TEST_F(SettingsTest, ATimeOfDayOutsideTheSixPresetsReadsAsMorning)
{
    // An index outside 0 to 5 becomes 1, morning. Text without a number reads as 0, which is a
    // valid index, so it gives sunrise and not morning; 4abc reads as far as its digits go and
    // gives 4.
    const struct
    {
        const char* stored;
        int32_t read;
    } cases[] = {
        {"0", 0},
        {"5", 5},
        {"3", 3},
        {"6", 1},
        {"-1", 1},
        {"100", 1},
        {"2147483647", 1},
        {"-2147483648", 1},
        {"4294967295", 1},
        // Text where a number belongs reads as the integer reader gives it.
        {"abc", 0},
        {"4abc", 4},
    };
    for (const auto& c : cases) {
        Settings settings(store);
        // Starts from noon, so a result of 1 comes from the range check and not from a value that
        // was left alone.
        settings.SetTimeOfDay(2);
        ASSERT_TRUE(LoadText(settings, std::string("[Settings]=0\nTimeOfDay=") + c.stored + "\n"));
        EXPECT_EQ(settings.GetTimeOfDay(), c.read) << c.stored;
        EXPECT_EQ(settings.GetTimeOfDayPreset().name, settings.GetPreset(c.read).name);
    }
    Settings settings(store);
    // The setter applies the same limit, including at both ends of the integer range.
    for (int32_t index : {-5, 6, INT32_MAX, INT32_MIN}) {
        settings.SetTimeOfDay(index);
        EXPECT_EQ(settings.GetTimeOfDay(), 1) << index;
    }
    EXPECT_EQ(settings.GetPreset(9).name, "morning");
}

TEST_F(SettingsTest, TextWhereANumberBelongsGivesTheReadersResultAndLaterKeysStillRead)
{
    // The counts passed to replace are the lengths of the old texts and must match them, or part
    // of the old value would stay in the line.
    std::string text = kChangedBlock;
    text.replace(text.find("GridSize=24.000000"), 18, "GridSize=abc");
    text.replace(text.find("FullScreenRes=1024,768"), 22, "FullScreenRes=x,y");
    text.replace(text.find("WindAmt=3"), 9, "WindAmt=lots");
    text.replace(text.find("CompassPos=10.000000,20.000000,30.000000"), 40, "CompassPos=5,oops");
    Settings settings(store);
    ASSERT_TRUE(LoadText(settings, text));
    // A key with a single number takes 0 when no number can be read. A key with several numbers is
    // filled from the left and stops at the first one missing: x,y changes nothing, and 5,oops
    // sets x to 5 and leaves y at 0 and z at 1344. In both cases the line is used up, so the keys
    // after it still read.
    EXPECT_EQ(settings.gridSize, 0.0f);
    EXPECT_EQ(settings.fullScreenRes, ScreenPoint(800, 600)) << "no number: the values stay";
    EXPECT_EQ(settings.GetWindAmount(), 0);
    EXPECT_EQ(settings.compassPos, Vec3(5, 0, 1344)) << "numbers up to the first that is missing";
    EXPECT_EQ(settings.angleSnapSize, 0.785398f);
    EXPECT_EQ(settings.plantGrowth, 18);
}

TEST_F(SettingsTest, AmountsOutsideTheirRangesAreLimited)
{
    // Shadow quality, wind and wildlife are limited to 0 to 3 and the volume to 0 to 100. The two
    // loads go beyond opposite ends for the shadow quality, the volume and the wind.
    Settings settings(store);
    ASSERT_TRUE(LoadText(settings,
                         "[Settings]=0\nShadowQuality=9\nSoundVolume=250\nTimeOfDay=2\nWindAmt=-4\nWildlifeAmt=99\n"));
    EXPECT_EQ(settings.shadowQuality, 3);
    EXPECT_EQ(settings.soundVolume, 100);
    EXPECT_EQ(settings.GetWindAmount(), 0);
    EXPECT_EQ(settings.wildlifeAmount, 3);
    ASSERT_TRUE(LoadText(settings, "[Settings]=0\nShadowQuality=-1\nSoundVolume=-5\nTimeOfDay=2\nWindAmt=7\n"));
    EXPECT_EQ(settings.shadowQuality, 0);
    EXPECT_EQ(settings.soundVolume, 0);
    EXPECT_EQ(settings.GetWindAmount(), 3);
    // The setter limits the wind in the same way as the reader.
    settings.SetWindAmount(12);
    EXPECT_EQ(settings.GetWindAmount(), 3);
}

// The lot's size and the terrain's cell build the default grid when the file gives no positive number for them, so
// those defaults are what the settings hold and write back; a positive number is kept as read.
TEST_F(SettingsTest, ALotSizeOrCellThatIsNotAPositiveNumberReadsAsTheDefault)
{
    // Zero, negative numbers, infinities and NaN all give the default. The last two rows show that
    // positive numbers are not limited further, however large the lot or small the cell.
    const struct
    {
        const char* size;
        const char* res;
        float heldSize;
        float heldRes;
    } cases[] = {
        {"-5", "0", 2688.0f, 6.0f},      {"0", "-6", 2688.0f, 6.0f},     {"nan", "inf", 2688.0f, 6.0f},
        {"-inf", "-nan", 2688.0f, 6.0f}, {"5000", "12", 5000.0f, 12.0f}, {"1e30", "0.5", 1e30f, 0.5f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.size) + " " + c.res);
        Settings settings(store);
        // Neither the default nor any value in the table, so a load that merely kept the old value
        // would fail.
        settings.terrainSize = 1234.0f;
        settings.terrainRes = 3.0f;
        ASSERT_TRUE(
            LoadText(settings, std::string("[Settings]=0\nTerrainSize=") + c.size + "\nTerrainRes=" + c.res + "\n"));
        EXPECT_EQ(settings.terrainSize, c.heldSize);
        EXPECT_EQ(settings.terrainRes, c.heldRes);
        const std::string saved = Saved(settings);
        // Saving and loading again must give the same numbers, which shows that the corrected
        // value is the one written and not the one first read.
        Settings again(store);
        ASSERT_TRUE(LoadText(again, saved));
        EXPECT_EQ(again.terrainSize, c.heldSize);
        EXPECT_EQ(again.terrainRes, c.heldRes);
    }
    Settings settings(store);
    ASSERT_TRUE(LoadText(settings, "[Settings]=0\nTerrainSize=-5\nTerrainRes=0\n"));
    const std::string saved = Saved(settings);
    // The leading line break and the joined lines make this match two whole neighbouring lines,
    // not a part of a longer value.
    EXPECT_NE(saved.find("\nTerrainSize=2688.000000\nTerrainRes=6.000000\n"), std::string::npos) << saved;
}

TEST_F(SettingsTest, WithoutASettingsSectionNothingChanges)
{
    // The grid size in this text stands in another section, so it must not be picked up. Load
    // reports false and leaves the values set here as they are.
    Settings settings(store);
    settings.gridSize = 7.0f;
    settings.SetTimeOfDay(3);
    EXPECT_FALSE(LoadText(settings, "FileVersion=202\n[SceneObjects]=0\nGridSize=1\n"));
    EXPECT_EQ(settings.gridSize, 7.0f);
    EXPECT_EQ(settings.GetTimeOfDay(), 3);
    EXPECT_FALSE(LoadText(settings, ""));
}

TEST_F(SettingsTest, RandomBytesAsALandscapeNeverBreakTheSettings)
{
    // A fixed seed makes each run use the same texts, so a failure can be repeated.
    std::mt19937 random(77);
    const std::string keys[] = {"[Settings]=", "TimeOfDay=", "WindAmt=", "GridColor=", "CompassPos=", "FullScreenRes=",
                                "BackPicTex=", "\n",         "\r\n",     ",",          "-",           "9999999999"};
    for (int round = 0; round < 400; ++round) {
        // Odd rounds begin with a section header so that the key reader is reached for certain;
        // even rounds mostly test the search for the section.
        std::string text = round % 2 ? "[Settings]=1\n" : "";
        const size_t pieces = random() % 60;
        for (size_t i = 0; i < pieces; ++i) {
            // About one piece in three is a known key or separator, the rest single random bytes.
            // Random bytes alone would hardly ever form a key.
            if (random() % 3 == 0)
                text += keys[random() % std::size(keys)];
            else
                text += static_cast<char>(random() & 0xFF);
        }
        Settings settings(store);
        // The result is ignored on purpose, since a round may lack the section. What must hold in
        // either case are the ranges checked below: they keep the preset index valid, the wind
        // within 0 to 3 and the grid's alpha byte fixed.
        LoadText(settings, text);
        EXPECT_GE(settings.GetTimeOfDay(), 0);
        EXPECT_LT(settings.GetTimeOfDay(), 6);
        EXPECT_GE(settings.GetWindAmount(), 0);
        EXPECT_LE(settings.GetWindAmount(), 3);
        EXPECT_EQ(settings.GetGridColor() >> 24, 0xC0u);
        TextSink sink;
        EXPECT_TRUE(settings.Save(sink.properties));
    }
}

TEST_F(SettingsTest, ARandomSettingsFileGivesTheDefaultsAndALogLine)
{
    // mkdtemp replaces the six X characters in place, so the string has to be writable and holds
    // the real folder name afterwards.
    std::string pattern = (fs::temp_directory_path() / "brellow-config-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    const fs::path file = fs::path(pattern) / "Brellow Tavik.ini";
    {
        std::mt19937 random(5);
        std::string junk(2000, '\0');
        for (char& c : junk)
            c = static_cast<char>(random() & 0xFF);
        // A well-formed section follows the junk, with both values opposite to their defaults. If
        // the store used the part it could make sense of, Metric and Gamma would show it.
        std::ofstream(file, std::ios::binary) << junk << "\n[Settings]\nMetric=1\nGamma=0\n";
    }
    {
        // The block ends the store's life before the folder is removed below, so nothing can write
        // the file again after that.
        QtSettingsStore fileStore(file.string(), std::string());
        Settings settings(fileStore);
        EXPECT_FALSE(settings.IsMetric());
        EXPECT_TRUE(settings.IsGamma());
        EXPECT_EQ(LogCount("could not be read"), 1);
        EXPECT_EQ(LogCount(file.string()), 1);
        // The failure belongs to the store and not to the settings, so a second object over the
        // same store adds no second line.
        Settings second(fileStore);
        EXPECT_EQ(LogCount("could not be read"), 1) << "logged once";
    }
    std::error_code ignored;
    // This overload reports through the error code instead of throwing, so a cleanup that fails
    // does not fail the test.
    fs::remove_all(pattern, ignored);
}

// ---- Time of day ----

TEST_F(SettingsTest, TheSunIsTurnedByTheCompassAngle)
{
    // The vectors point the way the light travels, so y is negative. At sunrise the sun stands 15
    // degrees above the horizon: x is -cos 15 = -0.966 and y is -sin 15 = -0.259. A compass angle
    // of 90 degrees turns x = -0.966 into z = 0.966 and leaves y alone.
    const float s15 = std::sin(15.0f * 3.14159265f / 180.0f);
    const float c15 = std::cos(15.0f * 3.14159265f / 180.0f);
    const float r2 = std::sqrt(0.5f);
    const struct
    {
        int32_t time;
        float compass;
        Vec3 sun;
    } cases[] = {
        {0, 0.0f, Vec3(-0.966f, -0.259f, 0.0f)}, {0, 90.0f, Vec3(0.0f, -0.259f, 0.966f)},
        {0, 180.0f, Vec3(c15, -s15, 0.0f)},      {0, -90.0f, Vec3(0.0f, -s15, -c15)},
        {2, 0.0f, Vec3(0.0f, -1.0f, 0.0f)},      {2, 90.0f, Vec3(0.0f, -1.0f, 0.0f)},
        {2, 37.0f, Vec3(0.0f, -1.0f, 0.0f)},     {1, 0.0f, Vec3(-r2, -r2, 0.0f)},
        {4, 0.0f, Vec3(c15, -s15, 0.0f)},        {5, 90.0f, Vec3(0.0f, -r2, -r2)},
    };
    Settings settings(store);
    for (const auto& c : cases) {
        SCOPED_TRACE("time " + std::to_string(c.time) + ", compass " + std::to_string(c.compass));
        settings.SetTimeOfDay(c.time);
        settings.compassAngle = c.compass;
        const Vec3 sun = settings.GetSunDirection();
        ExpectVecNear(sun, c.sun);
        // The turn must keep the length at 1. This limit is tighter than the one used for the
        // components.
        EXPECT_NEAR(std::sqrt(sun.x * sun.x + sun.y * sun.y + sun.z * sun.z), 1.0f, 1e-5f);
    }
}

TEST_F(SettingsTest, ThePresetsGiveTheirLightGammaAndSounds)
{
    // The expected values repeat the presets in index order, 0 to 5. They are compared exactly, so
    // a preset that is tuned has to be changed here as well. Sunrise and sunset are neither
    // daylight nor night; code that treats the two flags as opposites would be wrong for them.
    const struct
    {
        const char* name;
        bool daylight;
        bool night;
        float ambient[3];
        float diffuse[3];
        const char* sound;
        float corona;
        float black;
        float white;
    } presets[] = {
        {"sunrise", false, false, {0.2f, 0.15f, 0.15f}, {0.7f, 0.5f, 0.5f}, "morning birds.wav", 0.5f, 0.0f, 0.8f},
        {"morning", true, false, {0.4f, 0.4f, 0.4f}, {0.6f, 0.6f, 0.6f}, "morning birds.wav", 0.0f, 0.05f, 0.95f},
        {"noon", true, false, {0.5f, 0.5f, 0.5f}, {0.5f, 0.5f, 0.5f}, "country.wav", 0.0f, 0.05f, 0.95f},
        {"afternoon", true, false, {0.5f, 0.5f, 0.5f}, {0.5f, 0.5f, 0.5f}, "wind bell.wav", 0.0f, 0.05f, 0.95f},
        {"sunset", false, false, {0.2f, 0.15f, 0.15f}, {0.7f, 0.5f, 0.5f}, "bird chimes.wav", 0.5f, 0.0f, 0.8f},
        {"evening", false, true, {0.1f, 0.1f, 0.15f}, {0.15f, 0.15f, 0.2f}, "frogs.wav", 0.8f, 0.0f, 0.7f},
    };
    Settings settings(store);
    for (int32_t i = 0; i < 6; ++i) {
        SCOPED_TRACE(presets[i].name);
        settings.SetTimeOfDay(i);
        const TimeOfDayPreset& preset = settings.GetTimeOfDayPreset();
        EXPECT_EQ(preset.name, presets[i].name);
        EXPECT_EQ(preset.daylight, presets[i].daylight);
        EXPECT_EQ(preset.night, presets[i].night);
        EXPECT_EQ(preset.sound, presets[i].sound);
        EXPECT_EQ(preset.coronaIntensity, presets[i].corona);
        float ambient[3];
        float diffuse[3];
        // Read through the settings and not from the preset, so this also checks that the accessor
        // follows the time of day just set.
        settings.GetLightColors(ambient, diffuse);
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(ambient[k], presets[i].ambient[k]);
            EXPECT_EQ(diffuse[k], presets[i].diffuse[k]);
        }
        // Lies outside the range of the presets, so a call that leaves its arguments untouched is
        // caught.
        float black = -1.0f;
        float white = -1.0f;
        settings.GetGammaPoints(black, white);
        EXPECT_EQ(black, presets[i].black);
        EXPECT_EQ(white, presets[i].white);
    }
}

TEST_F(SettingsTest, TheAmbientSoundListAndWhatASoundNameResolvesTo)
{
    folder->Write("data/sound/ambient/Zebra.wav", "z");
    folder->Write("data/sound/ambient/apple.WAV", "a");
    folder->Write("data/sound/ambient/Mango.wav", "m");
    folder->Write("data/sound/ambient/notes.txt", "not a sound");
    folder->Write("data/sound/other.wav", "elsewhere");
    // Opened again after the sound files were written, so the list does not depend on what the
    // earlier one had seen of the folder.
    files = std::make_unique<DataFileSystem>();
    Settings settings(store);
    // The two fixed choices come first and the files follow in an order that ignores case: apple,
    // Mango, Zebra. A plain byte order would put apple last. The extension is matched without
    // regard to case too, while the text file and the sound in the parent folder are left out.
    const StringList expected{"None", "Default", "data\\sound\\ambient\\apple.WAV", "data\\sound\\ambient\\Mango.wav",
                              "data\\sound\\ambient\\Zebra.wav"};
    EXPECT_EQ(settings.GetAmbientSoundList(), expected);

    const struct
    {
        const char* stored;
        int32_t time;
        const char* resolved;
    } cases[] = {
        {"NONE", 1, ""},
        {"none", 4, ""},
        {"Default", 4, "data\\sound\\ambient\\bird chimes.wav"},
        {"dEfAuLt", 2, "data\\sound\\ambient\\country.wav"},
        {"Default", 5, "data\\sound\\ambient\\frogs.wav"},
        {"data\\sound\\ambient\\Mango.wav", 4, "data\\sound\\ambient\\Mango.wav"},
        {"", 1, ""},
    };
    for (const auto& c : cases) {
        // Both special words are matched without regard to case. Default resolves through the
        // preset of the current time of day, so with time 4 it becomes the sunset sound; a path is
        // returned unchanged whatever the time.
        settings.ambientSound = c.stored;
        settings.SetTimeOfDay(c.time);
        EXPECT_EQ(settings.GetAmbientSound(true), c.resolved) << c.stored;
        // Asking with false gives back the stored text as it is, which is what a list of choices
        // or a saved file needs.
        EXPECT_EQ(settings.GetAmbientSound(false), c.stored);
    }
}

TEST_F(SettingsTest, WithoutDataFilesTheAmbientListHoldsTheTwoChoices)
{
    // Takes the data file system away. The list must then be limited to the choices that need no
    // files.
    files.reset();
    Settings settings(store);
    EXPECT_EQ(settings.GetAmbientSoundList(), (StringList{"None", "Default"}));
}

// ---- Folders ----

TEST_F(SettingsTest, FoldersAreMadeForTheKindsThatAskAndALastUsedFolderWins)
{
    // The rows are in the order of the folder kinds. The third column says whether asking for the
    // folder creates it; GetDefaultFolder just names the path, and GetFolder is the call that may
    // create something.
    Settings settings(store);
    const std::string documents = folder->Path("user/Documents") + "/";
    const std::string pictures = folder->Path("user/Pictures") + "/";
    const std::string product = documents + "Brellow Tavik/";
    const struct
    {
        int32_t kind;
        std::string path;
        bool made;
        const char* key;
    } cases[] = {
        {0, pictures, false, "material"},
        {1, product + "Sample Pictures/", false, "picture"},
        {2, product + "Screen Shots/", true, "screenshot"},
        {3, product + "Movies/", true, "movie"},
        {4, product + "Landscapes/", true, "scene"},
        {5, product + "Sample Landscapes/", true, "samplescene"},
        {6, documents, false, "model"},
        {7, product + "Material Lists/", true, "matlist"},
        {8, product + "Price Lists/", true, "pricelist"},
    };
    // Asked before any other kind, because the later ones create folders inside the documents
    // folder and it would exist by then.
    EXPECT_EQ(settings.GetFolder(6), documents);
    EXPECT_FALSE(fs::exists(documents)) << "the model folder is offered, not made";
    for (const auto& c : cases) {
        SCOPED_TRACE("kind " + std::to_string(c.kind));
        EXPECT_EQ(Settings::GetFolderInfo(c.kind).key, std::string(c.key));
        EXPECT_EQ(Settings::GetDefaultFolder(c.kind), c.path);
        // The documents folder itself (kind 6) is the parent of the folders made before it.
        if (c.kind != 6) {
            EXPECT_FALSE(fs::exists(c.path)) << "nothing is made before it is asked for";
        }
        // From here on the folder may exist. The check after it shows that it does for the kinds
        // marked so and not for the others.
        EXPECT_EQ(settings.GetFolder(c.kind), c.path);
        if (c.kind != 6) {
            EXPECT_EQ(fs::is_directory(c.path), c.made);
        }
    }

    const std::string chosen = folder->Path("elsewhere/chosen") + "/";
    // The folder is remembered in the store under LastUsedDir_ followed by the key of the kind,
    // and it then takes the place of the default. It is returned without being created, since the
    // user may have removed it or it may be on a drive that is not there.
    settings.SetLastUsedFolder(4, chosen);
    EXPECT_EQ(store.GetString("Settings", "LastUsedDir_scene", ""), chosen);
    EXPECT_EQ(settings.GetFolder(4), chosen);
    EXPECT_FALSE(fs::exists(chosen)) << "a remembered folder is not made";
    // Given without a slash at the end; the answer has one, so callers can append a file name
    // directly.
    settings.SetLastUsedFolder(0, folder->Path("textures"));
    EXPECT_EQ(settings.GetFolder(0), folder->Path("textures") + "/");
    EXPECT_EQ(settings.GetFolder(3), product + "Movies/") << "each kind remembers its own";
}

TEST_F(SettingsTest, TheShippedSamplesArriveWithTheSampleFolderAndNeverOverAUsersFile)
{
    folder->Write("data/sample/Garden.qdt", "shipped garden");
    folder->Write("data/sample/Patio.qdt", "shipped patio");
    folder->Write("data/sample/notes.txt", "not a landscape");
    Settings settings(store);
    const std::string samples = Settings::GetDefaultFolder(5);
    // A file that cannot be opened gives an empty string here, so a sample that was not copied
    // shows up as a failed comparison.
    auto read = [](const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    // Made by the program: every shipped landscape is copied in, nothing else.
    EXPECT_EQ(settings.GetFolder(5), samples);
    EXPECT_EQ(read(samples + "Garden.qdt"), "shipped garden");
    EXPECT_EQ(read(samples + "Patio.qdt"), "shipped patio");
    EXPECT_FALSE(fs::exists(samples + "notes.txt"));
    // The user's changes stay: asking again copies nothing over them, nor back what the user deleted.
    {
        std::ofstream out(samples + "Garden.qdt", std::ios::binary | std::ios::trunc);
        out << "my garden";
    }
    // With the folder already there, a deleted sample stays deleted and a changed one stays
    // changed. Copying on each request would undo both.
    fs::remove(samples + "Patio.qdt");
    EXPECT_EQ(settings.GetFolder(5), samples);
    EXPECT_EQ(read(samples + "Garden.qdt"), "my garden");
    EXPECT_FALSE(fs::exists(samples + "Patio.qdt"));
    // A folder the user made before keeps what the user put there under a shipped name.
    fs::remove_all(samples);
    // Writing the file also makes the folder, so the program finds one it did not create. A file
    // of the user's with a shipped name must survive that as well.
    folder->Write("user/Documents/Brellow Tavik/Sample Landscapes/Garden.qdt", "the user's own");
    EXPECT_EQ(settings.GetFolder(5), samples);
    EXPECT_EQ(read(samples + "Garden.qdt"), "the user's own");
    // Other kinds never copy the samples.
    EXPECT_EQ(settings.GetFolder(4), Settings::GetDefaultFolder(4));
    EXPECT_FALSE(fs::exists(Settings::GetDefaultFolder(4) + "Garden.qdt"));
}

TEST_F(SettingsTest, WithoutUserFoldersTheHomeFolderIsTheBase)
{
    // The services read this flag through its address, so clearing it here takes effect although
    // the setup has already run.
    userFoldersNamed = false;
    Settings settings(store);
    EXPECT_EQ(settings.GetFolder(2), HomeFolder() + "Brellow Tavik/Screen Shots/");
    EXPECT_TRUE(fs::is_directory(HomeFolder() + "Brellow Tavik/Screen Shots/"));
    EXPECT_EQ(settings.GetFolder(6), HomeFolder());
    // GetDefaultFolder has no base folder to build on and returns an empty string. Falling back to
    // the home folder is done by GetFolder, so a caller that needs a usable path must ask that
    // one.
    EXPECT_EQ(Settings::GetDefaultFolder(8), "");
}

TEST_F(SettingsTest, FolderKindsOutsideTheTableHaveNoFolder)
{
    Settings settings(store);
    // The table covers the kinds 0 to 8, so these are just below it, just above it and far off.
    // The key is an empty string and not null, which lets callers join it to other text, while the
    // folder is null.
    for (int32_t kind : {-1, 9, 1000}) {
        const Settings::FolderInfo info = Settings::GetFolderInfo(kind);
        EXPECT_EQ(info.folder, nullptr);
        EXPECT_STREQ(info.key, "");
        settings.SetLastUsedFolder(kind, "/x/");
        // Nothing may be stored either, or all unknown kinds would share one entry with an empty
        // key.
        EXPECT_EQ(store.Count(), 0u);
    }
}

// ---- Background picture, plant search ----

TEST_F(SettingsTest, ABackgroundPictureWhoseFileIsMissingIsSwitchedOff)
{
    folder->Write("data/pictures/site.jpg", "picture");
    Settings settings(store);
    BackPictureSettings picture;
    picture.enabled = true;
    // Differs in case from the file on disk and uses backslashes. The picture is found all the
    // same, and the path is kept as it was given, which the comparison of the whole structure
    // shows.
    picture.picture = "DATA\\Pictures\\SITE.jpg";
    picture.zoom = 120.0f;
    settings.SetBackPicture(picture);
    EXPECT_TRUE(settings.IsBackPictureEnabled());
    EXPECT_EQ(settings.GetBackPicture(), picture);

    // Only the switch is turned off for a missing file. The name and the camera stay, so the
    // user's work on the picture is not lost with the file.
    picture.picture = "data\\pictures\\gone.jpg";
    settings.SetBackPicture(picture);
    EXPECT_FALSE(settings.IsBackPictureEnabled());
    EXPECT_EQ(settings.GetBackPicture().picture, "data\\pictures\\gone.jpg");
    EXPECT_EQ(settings.GetBackPicture().zoom, 120.0f);

    picture.enabled = false;
    picture.picture = "";
    settings.SetBackPicture(picture);
    EXPECT_FALSE(settings.IsBackPictureEnabled());

    settings.Reset();
    // An ordinary reset leaves the camera of the picture alone; clearing it takes the separate
    // call below.
    EXPECT_EQ(settings.GetBackPicture().zoom, 120.0f) << "a reset keeps the picture camera";
    settings.ResetBackPicture();
    EXPECT_EQ(settings.GetBackPicture(), BackPictureSettings());
}

TEST_F(SettingsTest, StoringThePlantSearchRecomputesItsAllFlags)
{
    // Both flags are set to contradict the arrays: one category is off while the flag claims all,
    // and all zones are on while the flag denies it. Storing the filter must work the flags out
    // from the arrays, giving false and true.
    Settings settings(store);
    PlantSearch filter;
    filter.nameText = "rose";
    filter.categories[3] = false;
    filter.allCategories = true;
    filter.allZones = false;
    settings.SetPlantSearch(filter);
    EXPECT_EQ(settings.GetPlantSearch().nameText, "rose");
    EXPECT_FALSE(settings.GetPlantSearch().allCategories);
    EXPECT_TRUE(settings.GetPlantSearch().allZones);

    // The second filter turns the case round, so a flag that once became false must also be able
    // to become true again.
    filter.categories[3] = true;
    filter.zones[10] = false;
    settings.SetPlantSearch(filter);
    EXPECT_TRUE(settings.GetPlantSearch().allCategories);
    EXPECT_FALSE(settings.GetPlantSearch().allZones);
}

// ---- What the lower layers read ----

TEST_F(SettingsTest, UnitsFollowTheMetricSetting)
{
    // Lengths are held in inches: 100 is 8 feet 4 inches, or 100 * 0.0254 = 2.54 metres. The
    // formatting functions take no settings argument, so the settings have to pass the unit system
    // on to them.
    EXPECT_EQ(FormatValue(UnitKind::Length, 100.0f, 2), "8'-4\"") << "imperial without settings";
    {
        Settings settings(store);
        EXPECT_EQ(FormatValue(UnitKind::Length, 100.0f, 2), "8'-4\"");
        settings.SetMetric(true);
        EXPECT_EQ(FormatValue(UnitKind::Length, 100.0f, 2), "2.54m");
        // The way back: 2.54 metres / 0.0254 gives 100 inches again, within rounding.
        EXPECT_NEAR(ParseLength("2.54"), 100.0f, 0.01f) << "input is read as metres first";
        settings.SetMetric(false);
        EXPECT_EQ(FormatValue(UnitKind::Length, 100.0f, 2), "8'-4\"");

        // Written past the settings, so they cannot know of it until the reset reads the store
        // again and passes the new unit system on.
        store.SetInt("Settings", "Metric", 1);
        settings.Reset();
        EXPECT_EQ(FormatValue(UnitKind::Length, 100.0f, 2), "2.54m") << "after a reset from the store";
    }
    EXPECT_EQ(FormatValue(UnitKind::Length, 100.0f, 2), "8'-4\"") << "imperial again once the settings are gone";
}

TEST_F(SettingsTest, ModelDrawingAndTheHardwareDeviceFollowTheSettings)
{
    // The hardware device asks its options of the render host, whose document part answers from the settings.
    const SettingsRenderHost deviceHost;
    {
        // Constructing the settings is enough to set the values that models read; nothing else is
        // called before the checks below.
        Settings settings(store);
        EXPECT_EQ(Model::WindAmount, 2) << "a new landscape's wind";
        EXPECT_EQ(Model::DebugFlags, 0u);
        // Repeats the keys in order up to the wind, whose 3 differs from the default 2, so the
        // next check sees the value that the load passed on.
        ASSERT_TRUE(LoadText(settings, "[Settings]=0\nFullScreenRes=800,600\nMovieRes=640,480\nMovieCodec=0\n"
                                       "ShadowQuality=2\nLVViewFactors=0.005,0.005\nLVViewWalkHeight=60\n"
                                       "LVCameraEnabled=0\nLVCameraIndex=0\nAutoDim=1\nAngleSnap=1\nGridSnap=1\n"
                                       "GridSize=48\nAngleSnapSize=1.570796\nShowGrid=1\nAmbientSound=Default\n"
                                       "SoundVolume=100\nTimeOfDay=1\nWindAmt=3\n"));
        EXPECT_EQ(Model::WindAmount, 3);
        settings.SetWindAmount(1);
        EXPECT_EQ(Model::WindAmount, 1);
        settings.Reset();
        EXPECT_EQ(Model::WindAmount, 2);

        settings.SetDebugFlags(Settings::kDebugBoundingBoxes | Settings::kDebugVertexNormals);
        // The two flags combined give 36.
        EXPECT_EQ(Model::DebugFlags, 36u);
        settings.Reset();
        EXPECT_EQ(Model::DebugFlags, 36u) << "debug flags last for the run";

        EXPECT_FALSE(deviceHost.IsAntiAliasingEnabled());
        settings.SetAntiAliasing(true);
        settings.SetAnisotropicFiltering(true);
        // Wireframe shares its word with other display flags. Setting the word without it below
        // has to switch wireframe off even though another flag stays on.
        settings.SetDisplayFlags(Settings::kDisplayWireframe | Settings::kDisplayHideInCapture);
        EXPECT_TRUE(deviceHost.IsAntiAliasingEnabled());
        EXPECT_TRUE(deviceHost.IsAnisotropicFilteringEnabled());
        EXPECT_TRUE(deviceHost.IsWireframeEnabled());
        settings.SetDisplayFlags(Settings::kDisplayHideInCapture);
        EXPECT_FALSE(deviceHost.IsWireframeEnabled());
        settings.SetDisplayFlags(Settings::kDisplayWireframe);
        settings.Reset();
        EXPECT_FALSE(deviceHost.IsWireframeEnabled()) << "a reset clears the display flags";
        EXPECT_TRUE(deviceHost.IsAntiAliasingEnabled()) << "from the store";

        {
            // Newer settings take over the lower layers; when they go, the older come back.
            MemorySettingsStore other;
            // Built on a separate empty store, so its defaults differ from the values that the
            // older settings were given above.
            Settings newer(other);
            EXPECT_EQ(Settings::Get(), &newer);
            EXPECT_FALSE(deviceHost.IsAntiAliasingEnabled());
            EXPECT_EQ(Model::DebugFlags, 0u);
            // The older settings accept the new wind but must not pass it on while newer ones are
            // current. Models keep seeing 2, and the 0 reaches them once the newer settings are
            // destroyed.
            settings.SetWindAmount(0);
            EXPECT_EQ(Model::WindAmount, 2) << "only the program's settings are published";
        }
        EXPECT_EQ(Settings::Get(), &settings);
        EXPECT_TRUE(deviceHost.IsAntiAliasingEnabled());
        EXPECT_EQ(Model::DebugFlags, 36u);
        EXPECT_EQ(Model::WindAmount, 0);
    }
    // With the last settings gone, nothing of them may linger: the model values return to 0 and
    // the host answers no.
    EXPECT_EQ(Settings::Get(), nullptr);
    EXPECT_EQ(Model::WindAmount, 0);
    EXPECT_EQ(Model::DebugFlags, 0u);
    EXPECT_FALSE(deviceHost.IsAntiAliasingEnabled());
    EXPECT_FALSE(deviceHost.IsAnisotropicFilteringEnabled());
    EXPECT_FALSE(deviceHost.IsWireframeEnabled());
}

TEST_F(SettingsTest, SettingsDestroyedOutOfOrderLeaveTheNewestInPlace)
{
    // The middle one goes first, which must not disturb the current one. When the third goes, the
    // first has to take over. If each object merely remembered the one before it, the third would
    // bring back the second, which no longer exists.
    auto first = std::make_unique<Settings>(store);
    auto second = std::make_unique<Settings>(store);
    auto third = std::make_unique<Settings>(store);
    third->SetWindAmount(3);
    second.reset();
    EXPECT_EQ(Settings::Get(), third.get());
    EXPECT_EQ(Model::WindAmount, 3);
    third.reset();
    EXPECT_EQ(Settings::Get(), first.get());
    // The first one's own default, passed on again in place of the 3 that the third had set.
    EXPECT_EQ(Model::WindAmount, 2);
    first.reset();
    EXPECT_EQ(Settings::Get(), nullptr);
}

TEST_F(SettingsTest, TheSceneHearsOfTheTimeOfDayAndTheDimensions)
{
    Settings settings(store);
    std::vector<std::string> heard;
    // Writes the notices into the journal passed in, which it holds by reference; the journal is
    // declared before it and so outlives it.
    class Recorder : public SettingsListener
    {
    public:
        explicit Recorder(std::vector<std::string>& journal) : heard(journal) {}
        void TimeOfDayChanged(int32_t time) override { heard.push_back("time " + std::to_string(time)); }
        void AutoDimensionsChanged(bool shown) override
        {
            heard.push_back(shown ? "dimensions shown" : "dimensions hidden");
        }

    private:
        std::vector<std::string>& heard;
    } recorder(heard);
    ScopedInstall<SettingsListener> install(&recorder);
    settings.SetTimeOfDay(5);
    // An index outside the table. The listener hears 1, so the limit is applied before the notice
    // is sent.
    settings.SetTimeOfDay(17);
    settings.SetAutoDimensions(false);
    EXPECT_FALSE(settings.GetAutoDimensions());
    settings.SetAutoDimensions(true);
    // A reset announces the time of day and does not send a notice about the dimensions, so it
    // accounts for one entry, the last.
    settings.Reset();
    const std::vector<std::string> expected{"time 5", "time 1", "dimensions hidden", "dimensions shown", "time 1"};
    EXPECT_EQ(heard, expected);

    // Without a listener nothing is called.
    install.Restore();
    settings.SetTimeOfDay(2);
    settings.SetAutoDimensions(false);
    EXPECT_EQ(heard.size(), expected.size());
}

TEST_F(SettingsTest, TheInstallFolderIsTheStoredDirectoryOrTheProgramsFolder)
{
    MemorySettingsStore machine;
    ScopedInstall<SettingsStore> install(&machine);
    // The query is fetched once and asked three times with different contents in the store, so it
    // has to look the directory up on each call and not remember the first answer.
    const DataFileSystem::InstallFolderQuery query = Settings::InstallFolderQuery();
    EXPECT_EQ(query(), DataFileSystem::ProgramFolder());
    machine.SetMachineString("Directory", "/opt/brellow");
    EXPECT_EQ(query(), "/opt/brellow/");
    // With a slash at the end already, none is added, so both spellings give the same folder.
    machine.SetMachineString("Directory", "/opt/brellow/");
    EXPECT_EQ(query(), "/opt/brellow/");
}

TEST_F(SettingsTest, TheWindowFlagKeepsTheWalkthroughInAWindow)
{
    // The second argument keeps the walkthrough in a window. It has to outlast the constructor,
    // because a reset would otherwise bring back the usual full-screen default that other settings
    // start with.
    Settings windowed(store, true);
    EXPECT_FALSE(windowed.liveviewFullScreen);
    windowed.liveviewFullScreen = true;
    windowed.Reset();
    EXPECT_FALSE(windowed.liveviewFullScreen);
}

} // namespace
