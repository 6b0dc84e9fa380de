// The names of files that a landscape gives its objects (textures, models, pictures, sounds) open nothing outside
// the data folder: every class's key with such a name, set to each hostile name (climbing out with ".." and either
// separator, absolute, a device, a FIFO, a folder, a drive, a network host, 10,000 characters, format directives),
// opens, updates, draws and saves while every name the data file system is asked for lies inside the data folder.
// A name outside it is logged once and the class's default stands in; the key itself reaches the data file system
// (a name inside the data folder in its place is asked for), so the test sees what the class would open.

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "app/document/PriceList.h"
#include "app/document/Scene.h"
#include "core/io/DataFileSystem.h"
#include "core/io/MemoryDataStream.h"
#include "core/math/ViewMatrix.h"
#include "engine/device/HeadlessDevice.h"
#include "engine/render/DrawContext.h"
#include "engine/resources/Resources.h"
#include "support/LogCapture.h"
#include "tests/core/DataTestSupport.h"
#include "tests/objects/terrain/HeadlessTerrainFixture.h"
#include "tests/objects/terrain/LandscapeFixture.h"

namespace {

namespace fs = std::filesystem;

// Whether the name, taken from the home folder as the data file system takes it (either separator), lies inside the
// home folder's data folder: judged on the path's text, ".." resolved.
bool InsideTheData(const fs::path& home, std::string name)
{
    std::replace(name.begin(), name.end(), '\\', '/');
    const fs::path path = (name.rfind('/', 0) == 0 ? fs::path(name) : home / name).lexically_normal();
    const std::string data = (home / "data").lexically_normal().string() + "/";
    return path.string().rfind(data, 0) == 0;
}

// The data file system, telling every name it is asked for. A name outside the data folder is not passed on (the
// test fails on it; nothing of the machine's is read meanwhile).
class RecordingFiles : public DataFileSystem
{
public:
    explicit RecordingFiles(fs::path homeFolder) : home(std::move(homeFolder)) {}

    std::unique_ptr<MemoryDataStream> Open(std::string_view name, bool binary) override
    {
        asked.emplace_back(name);
        return InsideTheData(home, asked.back()) ? DataFileSystem::Open(name, binary) : nullptr;
    }
    bool Exists(std::string_view name) override
    {
        asked.emplace_back(name);
        return InsideTheData(home, asked.back()) && DataFileSystem::Exists(name);
    }

    fs::path home;
    std::vector<std::string> asked;
};

// A class's key that names a file, and the seed landscape with a record of the class holding it ("" for the
// settings' block).
struct NameKey
{
    const char* className;
    const char* key;
    const char* seed;
};

const NameKey kKeys[] = {
    {"Accessory", "Path", "placed_models.qdt"},
    {"Accessory", "Texture", "placed_models.qdt"},
    {"Column", "Path", "placed_models.qdt"},
    {"Picture", "Texture", "placed_models.qdt"},
    {"Plant", "Path", "plants_rocks_lights.qdt"},
    {"Rock", "Path", "plants_rocks_lights.qdt"},
    {"Rock", "RockTex", "plants_rocks_lights.qdt"},
    {"Light", "Path", "plants_rocks_lights.qdt"},
    {"Fountain", "Path", "water_features_placed.qdt"},
    {"Waterfall", "Path", "water_features_placed.qdt"},
    {"JumpingJet", "Path", "sprinklers_jets.qdt"},
    {"SprinklerHead", "Path", "sprinklers_jets.qdt"},
    {"Terrain", "Texture", "grading_all.qdt"},
    {"HeightMap", "Texture", "sculpting.qdt"},
    {"Region", "GroundTexture", "ground_regions.qdt"},
    {"Path", "GroundTexture", "ground_path.qdt"},
    {"Overlay", "Texture", "ground_overlay.qdt"},
    {"Building", "RoofTexture", "houses.qdt"},
    {"Building", "WallTexture", "houses.qdt"},
    {"Patio", "Texture", "patios.qdt"},
    {"Deck", "Texture", "decks.qdt"},
    {"RetWall", "Texture", "walls.qdt"},
    {"RetWall", "CapTexture", "walls.qdt"},
    {"Edging", "Texture", "walls.qdt"},
    {"Hedge", "Texture", "hedges.qdt"},
    {"Fence", "Style", "fences.qdt"},
    {"Fence", "Texture", "fences.qdt"},
    {"FenceGate", "Path", "fences.qdt"},
    {"RockBorder", "RockTex", "water_features.qdt"},
    {"Pond", "RockTex", "water_features.qdt"},
    {"Pond", "GroundTexture", "water_features.qdt"},
    {"Stream", "GroundTexture", "water_features.qdt"},
    {"", "BackPicTex", "grading_all.qdt"},
    {"", "AmbientSound", "grading_all.qdt"},
};

std::string ReadSeed(const char* name)
{
    std::ifstream in(fs::path(BRELLOW_SOURCE_DIR) / "fuzz" / "corpus" / "scene_open" / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The text with the value of the key's first line in the class's first record (the settings' block for no class)
// replaced; empty when there is no such line.
std::string WithName(const std::string& text, const NameKey& key, const std::string& name)
{
    const std::string header = *key.className ? std::string("[Class]=") + key.className + "\n" : "[Settings]=";
    const size_t record = text.find(header);
    if (record == std::string::npos)
        return {};
    const size_t end = std::min(text.find("\n[", record + 1), text.find("\nFilterCount=", record + 1));
    const size_t line = text.find("\n" + std::string(key.key) + "=", record);
    if (line == std::string::npos || line >= end)
        return {};
    const size_t value = line + 1 + std::string(key.key).size() + 1;
    std::string out = text.substr(0, value) + name + text.substr(text.find('\n', value));
    // The background picture is looked for only when it is shown.
    if (std::string_view(key.key) == "BackPicTex") {
        const size_t enabled = out.find("\nBackPicEnabled=0\n");
        if (enabled != std::string::npos)
            out.replace(enabled, 18, "\nBackPicEnabled=1\n");
    }
    return out;
}

class LandscapeNamesTest : public LandscapeFixture, public testing::WithParamInterface<NameKey>
{
protected:
    void BeforeNewDocument() override
    {
        services.CaptureLog(log);
        services.MakeScratchFolder(folder);
        services.UseScratchUserFolders();
        // The home's data folder holds the bundled data (each of its folders linked), a FIFO and a folder; a file
        // is planted beside it in the home folder and outside the home folder.
        const fs::path home = folder->root;
        fs::remove(home / "data" / "default");
        for (const auto& entry : fs::directory_iterator(fs::path(BRELLOW_SOURCE_DIR) / "data"))
            fs::create_symlink(entry.path(), home / "data" / entry.path().filename());
        ASSERT_EQ(::mkfifo((home / "data" / "fifo").c_str(), 0600), 0);
        fs::create_directory(home / "data" / "folder");
        folder->Write("planted.jpg", "planted");
        folder->Write("outside/planted.jpg", "planted");
        ASSERT_EQ(::mkfifo((home / "outside" / "fifo").c_str(), 0600), 0);
        services.OpenDataFiles(files);
        files = std::make_unique<RecordingFiles>(home);
        Resources::Get().CreateRegistries();
        device = std::make_unique<HeadlessDevice>(true);
        ASSERT_TRUE(device->Start());
    }
    void TearDown() override
    {
        EndHeadlessLandscape(app, settings, device);
        LandscapeFixture::TearDown();
    }

    RecordingFiles& Recorder() { return static_cast<RecordingFiles&>(*files); }

    // Opens the text, lets it settle, draws every object and saves: the names asked for meanwhile.
    std::vector<std::string> OpenDrawAndSave(const std::string& text, std::string& saved)
    {
        Recorder().asked.clear();
        EXPECT_TRUE(scene->OpenFromMemory(reinterpret_cast<const uint8_t*>(text.data()), text.size(), "names.qdt"));
        Settle();
        ViewMatrix camera;
        camera.LookAt(Vec3(1200, 900, -600), Vec3(1200, 0, 1200), Vec3(0, 1, 0));
        Matrix projection;
        Matrix::SetPerspective(projection, 1.0f, 4.0f / 3.0f, 6.0f, 30000.0f);
        for (Object* object : Contents()) {
            DrawContext context(camera, projection, ScreenRect(0, 0, 1024, 768));
            object->Draw(context);
            context.FlushRenderItems();
        }
        const std::vector<uint8_t> bytes = scene->SaveToMemory();
        saved.assign(bytes.begin(), bytes.end());
        return Recorder().asked;
    }

    std::unique_ptr<LogCapture> log;
    std::unique_ptr<ScratchFolder> folder;
    std::unique_ptr<DataFileSystem> files;
    std::unique_ptr<HeadlessDevice> device;
};

TEST_P(LandscapeNamesTest, ANameOutsideTheDataFolderOpensNothingAndTheDefaultStandsIn)
{
    const NameKey& key = GetParam();
    const std::string seed = ReadSeed(key.seed);
    const fs::path home = folder->root;
    const std::string outside = (home / "outside").string();
    // The user's own price list, which every new document reads (a file of the user's, no name of the landscape).
    const std::string userPrices = PriceList::DefaultFilePath();

    // The key reaches the data file system: a name inside the data folder in its place is asked for.
    const std::string probe = "data\\probe\\" + std::string(key.key) + ".jpg";
    const std::string probed = WithName(seed, key, probe);
    ASSERT_FALSE(probed.empty()) << key.key << " in " << key.seed;
    std::string saved;
    std::vector<std::string> asked = OpenDrawAndSave(probed, saved);
    // (The ambient sound is opened by the walkthrough alone.)
    if (std::string_view(key.key) != "AmbientSound")
        EXPECT_NE(std::find(asked.begin(), asked.end(), probe), asked.end()) << "the key opens nothing here";

    const std::string names[] = {
        // Climbing out, with either separator and both.
        "data\\..\\outside\\planted.jpg",
        "data/../outside/planted.jpg",
        "data\\../..\\" + home.filename().string() + "/outside/planted.jpg",
        "..\\..\\..\\..\\..\\..\\..\\..\\tmp\\planted.jpg",
        "../outside/planted.jpg",
        ".\\data\\..\\planted.jpg",
        // The home folder's other files.
        "planted.jpg",
        // Absolute, a device, a FIFO and a folder outside the data folder, and a path through the home folder.
        outside + "/planted.jpg",
        (home / "data" / ".." / "outside" / "planted.jpg").string(),
        "/dev/zero",
        outside + "/fifo",
        outside,
        // A drive and a network host.
        "c:\\windows\\planted.jpg",
        "c:planted.jpg",
        "\\\\host\\share\\planted.jpg",
        "//host/share/planted.jpg",
        // Inside the data folder, but a FIFO, a folder, a name too long for any file and format directives.
        "data\\fifo",
        "data\\folder",
        "data\\" + std::string(9995, 'n'),
        std::string(10000, '.'),
        "data\\%s%n%s%n.jpg",
        "%s%n%s%n%s%n",
    };
    for (const std::string& name : names) {
        SCOPED_TRACE(name.substr(0, 80));
        const int before = log->CountLinesWith("Ignoring " + std::string(key.key) + "=");
        asked = OpenDrawAndSave(WithName(seed, key, name), saved);
        for (const std::string& path : asked)
            EXPECT_TRUE(path.empty() || path == userPrices || InsideTheData(home, path))
                << "asked for " << path.substr(0, 200);
        const bool inside = InsideTheData(home, name);
        // A name outside: one log line, and the class's default in its place; a name inside stays.
        EXPECT_EQ(log->CountLinesWith("Ignoring " + std::string(key.key) + "=") - before, inside ? 0 : 1);
        if (!inside)
            EXPECT_EQ(saved.find(std::string(key.key) + "=" + name + "\n"), std::string::npos);
    }
}

INSTANTIATE_TEST_SUITE_P(EveryKeyOfAFile, LandscapeNamesTest, testing::ValuesIn(kKeys),
                         [](const testing::TestParamInfo<NameKey>& info) {
                             return std::string(*info.param.className ? info.param.className : "Settings") +
                                    info.param.key;
                         });

} // namespace
