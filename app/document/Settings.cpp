/*
 * Keeps the user's options in two groups with different lifetimes. Program-wide values come from
 * the settings store and are written back by their setters at once; per-landscape values live in
 * memory and travel through a PropertyStream with Load and Save. Several Settings may be alive,
 * and the newest is the current one: it alone passes its wind and debug flags to Model and tells
 * the listeners of changes. Construction registers the object, builds the presets and then resets,
 * since the reset already needs both. The remaining methods derive answers from these values, such
 * as the sun's direction, the ambient sound and the user folders.
 */
#include "app/document/Settings.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <system_error>
#include <vector>

#include "app/base/App.h"
#include "app/document/SettingsListener.h"
#include "app/document/TimeOfDaySubscriber.h"
#include "core/base/TickPath.h"
#include "core/text/PathUtils.h"
#include "core/io/PropertyStream.h"
#include "core/text/TextUtils.h"
#include "core/text/Units.h"
#include "engine/resources/CubeTexture.h"
#include "engine/device/Device.h"
#include "engine/model/Model.h"
#include "engine/resources/Texture.h"
#include "platform/resources/StringTable.h"
#include "platform/settings/SettingsStore.h"

namespace {

// Every live Settings, oldest first; the newest is the program's.
BRELLOW_TICK_PATH std::vector<Settings*>& LiveSettings()
{
    // Built on the first call, so it exists whenever the first Settings is constructed. The
    // pointers are not owned: the constructor adds them and the destructor takes them out.
    static std::vector<Settings*> live;
    return live;
}

Settings* CurrentSettings()
{
    return LiveSettings().empty() ? nullptr : LiveSettings().back();
}

constexpr int kApplicationTitleId = 57344;
// Pi / 180, so 90 degrees become about 1.570796.
constexpr float kDegreesToRadians = 0.017453292f;
constexpr const char* kEnvironmentFolder = "data\\envmap\\";

// The kinds of user folder, by kind number.
constexpr Settings::FolderInfo kFolders[Settings::kFolderKindCount] = {
    {nullptr, "material", UserFolder::Pictures, false},
    {"Sample Pictures", "picture", UserFolder::Documents, false},
    {"Screen Shots", "screenshot", UserFolder::Documents, true},
    {"Movies", "movie", UserFolder::Documents, true},
    {"Landscapes", "scene", UserFolder::Documents, true},
    {"Sample Landscapes", "samplescene", UserFolder::Documents, true},
    {nullptr, "model", UserFolder::Documents, false},
    {"Material Lists", "matlist", UserFolder::Documents, true},
    {"Price Lists", "pricelist", UserFolder::Documents, true},
};

// Handed out as a plain function, not bound to one object: it looks up the current settings at
// each call, so it stays valid when a Settings is destroyed. Without any the answer is false.
bool MetricFromSettings()
{
    const Settings* settings = Settings::Get();
    return settings && settings->IsMetric();
}

// "x,y" of two numbers as the property readers read them back.
std::string FormatPair(int32_t x, int32_t y)
{
    return std::to_string(x) + "," + std::to_string(y);
}

std::string FormatPair(float x, float y)
{
    // Room for the longest pair: a float in fixed form takes at most 47 characters (sign, 39
    // digits, point, 6 decimals), so two and the comma need 95.
    char text[96];
    char* out = text;
    char* const end = text + sizeof(text);
    // to_chars ignores the locale, so the decimal mark is a point and the comma can only be the
    // separator: 0.005 and 0.005 give "0.005000,0.005000".
    out = std::to_chars(out, end, x, std::chars_format::fixed, 6).ptr;
    *out++ = ',';
    out = std::to_chars(out, end, y, std::chars_format::fixed, 6).ptr;
    // to_chars writes no terminating zero, so the string is built from the two ends.
    return std::string(text, out);
}

// The kind of the user's sample landscapes, and where the program keeps the samples it ships.
constexpr int32_t kSampleSceneKind = 5;
constexpr const char* kBundledSamples = "data\\sample\\";

// Copies every landscape the program ships into the newly made samples folder. A file of the same name that is
// there already (a user's own) is never written over.
void CopyBundledSamples(const std::string& folder)
{
    std::error_code error;
    const std::filesystem::path from(NativePath(MakeAbsolutePath(kBundledSamples)));
    const std::filesystem::path to(NativePath(folder));
    // With the error code a missing samples folder gives an empty iteration instead of an
    // exception.
    for (const auto& entry : std::filesystem::directory_iterator(from, error)) {
        std::error_code fileError;
        if (!entry.is_regular_file(fileError) || entry.path().extension() != ".qdt")
            continue;
        // A file skipped because it exists sets no error, so only real failures reach the log. One
        // failure does not stop the other copies.
        std::filesystem::copy_file(entry.path(), to / entry.path().filename(),
                                   std::filesystem::copy_options::skip_existing, fileError);
        if (fileError)
            App::Log("Cannot copy the sample %s: %s", entry.path().c_str(), fileError.message().c_str());
    }
}

// The kind's folder under base: base, the application title and the
// folder's name, each followed by a separator.
std::string JoinUserFolder(std::string base, const Settings::FolderInfo& info)
{
    AppendBackslash(base);
    // A kind without a folder name uses the base itself, with neither the title nor a subfolder
    // added; the material and model kinds are of this sort.
    if (info.folder) {
        base += LoadString(kApplicationTitleId);
        AppendBackslash(base);
        base += info.folder;
        AppendBackslash(base);
    }
    return base;
}

// A separator for an empty base is the POSIX one: user folders are paths of
// the system.
std::string WithSeparator(std::string path)
{
    if (path.empty())
        return "/";
    // Callers append names directly to the result, so it has to end in a separator.
    AppendBackslash(path);
    return path;
}

} // namespace

// ---- Construction ----

Settings::Settings(bool windowFlagSet) : Settings(SettingsStore::Get(), windowFlagSet) {}

Settings::Settings(SettingsStore& settingsStore, bool windowFlagSet) : store(settingsStore), windowFlag(windowFlagSet)
{
    // Registered before Reset, because Publish and the listener calls made there act only for the
    // last entry of this list.
    LiveSettings().push_back(this);
    SetMetricQuery(&MetricFromSettings);
    const std::string problem = store.TakeProblem();
    if (!problem.empty())
        App::Log("%s", problem.c_str());
    BuildAmbientSoundList();
    // Reset ends in SetTimeOfDay, which builds the map file names from a preset's name, so the
    // presets must be filled by then.
    InitTimesOfDay();
    Reset();
}

Settings::~Settings()
{
    ReleaseEnvironmentMaps();
    // Asked before the erase, since afterwards this object can no longer be the last entry.
    const bool wasCurrent = CurrentSettings() == this;
    std::vector<Settings*>& live = LiveSettings();
    live.erase(std::remove(live.begin(), live.end(), this), live.end());
    // An older Settings that goes away changes nothing for Model: the newer one's values are still
    // in force there.
    if (!wasCurrent)
        return;
    if (Settings* current = CurrentSettings()) {
        // The next newest takes over, and its wind and debug flags replace those this object left
        // in Model.
        current->Publish();
        return;
    }
    // No settings any more: the lower layers answer as before there were any.
    Model::WindAmount = 0;
    Model::DebugFlags = 0;
}

BRELLOW_TICK_PATH Settings* Settings::Get()
{
    return CurrentSettings();
}

DataFileSystem::InstallFolderQuery Settings::InstallFolderQuery()
{
    // The lambda captures nothing and reads the store when it is called, so it depends on no
    // Settings object. Without a stored "Directory" the program's own folder is the answer.
    return [] {
        std::string folder = SettingsStore::Get().GetMachineString("Directory");
        if (folder.empty())
            return DataFileSystem::ProgramFolder();
        AppendBackslash(folder);
        return folder;
    };
}

void Settings::InitTimesOfDay()
{
    // An entry's position is the number saved as "TimeOfDay", so reordering the list would change
    // the time in landscapes already saved. The name also picks the environment map files, and the
    // sound is a file name inside the ambient sound folder.
    presets = {
        TimeOfDayPreset::Make("sunrise", 15.0f, false, false, {0.2f, 0.15f, 0.15f}, {0.7f, 0.5f, 0.5f},
                              "morning birds.wav", 0.5f, 0.0f, 0.8f),
        TimeOfDayPreset::Make("morning", 45.0f, true, false, {0.4f, 0.4f, 0.4f}, {0.6f, 0.6f, 0.6f},
                              "morning birds.wav", 0.0f, 0.05f, 0.95f),
        TimeOfDayPreset::Make("noon", 90.0f, true, false, {0.5f, 0.5f, 0.5f}, {0.5f, 0.5f, 0.5f}, "country.wav", 0.0f,
                              0.05f, 0.95f),
        TimeOfDayPreset::Make("afternoon", 135.0f, true, false, {0.5f, 0.5f, 0.5f}, {0.5f, 0.5f, 0.5f}, "wind bell.wav",
                              0.0f, 0.05f, 0.95f),
        TimeOfDayPreset::Make("sunset", 165.0f, false, false, {0.2f, 0.15f, 0.15f}, {0.7f, 0.5f, 0.5f},
                              "bird chimes.wav", 0.5f, 0.0f, 0.8f),
        TimeOfDayPreset::Make("evening", 135.0f, false, true, {0.1f, 0.1f, 0.15f}, {0.15f, 0.15f, 0.2f}, "frogs.wav",
                              0.8f, 0.0f, 0.7f),
    };
}

void Settings::BuildAmbientSoundList()
{
    // Cleared first, so that a second build does not double the entries. The two words go in
    // before the files and therefore stay on top, outside the sorting.
    ambientSounds.clear();
    ambientSounds.Add("None");
    ambientSounds.Add("Default");
    StringList files;
    if (DataFileSystem* dataFiles = DataFileSystem::Get())
        dataFiles->ListFiles(FileKindSound, kAmbientSoundFolder, files);
    // Sorting without regard to case puts equal names side by side, which the unique call below
    // relies on. Being stable, it keeps the spelling listed first: of "Frogs.wav" and then
    // "frogs.wav", the former remains.
    std::stable_sort(files.begin(), files.end(),
                     [](const std::string& a, const std::string& b) { return CompareNoCase(a, b) < 0; });
    // A file both loose and in a package is listed by both sources.
    files.erase(std::unique(files.begin(), files.end(),
                            [](const std::string& a, const std::string& b) { return EqualsNoCase(a, b); }),
                files.end());
    for (std::string& file : files)
        ambientSounds.Add(std::move(file));
}

ScreenPoint Settings::DefaultFullScreenRes()
{
    // A device short of memory gets the small mode whatever the desktop's size.
    if (CurrentDevice && CurrentDevice->LowMemory)
        return {640, 480};
    GfxDisplayMode desktop{};
    GfxApi* api = CurrentDevice ? CurrentDevice->Direct3D : nullptr;
    // Without a device, or when the query fails, the desktop's width is not considered and the
    // larger mode is chosen. A desktop 640 wide gives 640 x 480; one exactly 800 wide gives 800 x
    // 600.
    if (api && api->GetAdapterDisplayMode(0, &desktop) == D3D_OK && desktop.Width < 800)
        return {640, 480};
    return {800, 600};
}

// ---- Reset, Load, Save ----

void Settings::Reset()
{
    fullScreenRes = DefaultFullScreenRes();
    movieRes = {640, 480};
    shadowQuality = 2;
    lvViewFactors = {0.005f, 0.005f};
    lvViewWalkHeight = 60.0f;
    lvCameraEnabled = false;
    lvCameraIndex = 0;
    autoDimensions = true;
    angleSnap = true;
    gridSnap = true;
    gridSize = 48.0f;
    // A quarter turn, in radians.
    angleSnapSize = 1.570796f;
    ambientSound = "Default";
    soundVolume = 100;
    windAmount = 2;
    wildlifeAmount = 2;
    terrainSize = kDefaultTerrainSize;
    terrainRes = kDefaultTerrainRes;
    compassPos = kDefaultCompassPosition;
    compassAngle = 0.0f;
    compassSize = kDefaultCompassSize;
    printScaleWorld = 120.0f;
    printScalePaper = 1.0f;
    gridColor = kDefaultGridColor;
    plantGrowth = 0;

    // The window flag given at construction makes the walkthrough start in a window; without it
    // the walkthrough fills the screen.
    liveviewFullScreen = !windowFlag;
    gridSnapDistance = 400.0f;
    // Ten degrees, in radians.
    angleSnapTolerance = 0.1745329f;
    liveviewNavigation = true;
    drawingFlags = 0;
    displayFlags = 0;

    // Program-wide values are not set to defaults here but read again from the store, so a new
    // landscape does not lose the user's choices.
    ReadProgramValues();
    Publish();
    // Comes last because it calls the listeners, which then find every other value already reset.
    SetTimeOfDay(kDefaultTimeOfDay);
}

bool Settings::Load(PropertyStream& stream)
{
    // These four are read into locals first, because their members may only take values that were
    // clamped or went through a setter. Starting from the present values, they apply those again
    // when a key is absent.
    int32_t shadow = shadowQuality;
    int32_t time = timeOfDay;
    int32_t wind = windAmount;
    int32_t wildlife = wildlifeAmount;
    // Without the section nothing is read, yet the range checks and setters below still run on the
    // values already held, and the result is false.
    const bool found = stream.SeekKey("[Settings]");
    if (found) {
        // Save writes the section key with the number 0; it carries no information and is dropped.
        int32_t sectionValue = 0;
        stream.ReadInt("[Settings]", sectionValue, 0);
        // Passing the present value as the default keeps it when the key is missing. The keys
        // given a fixed default instead, such as "TerrainSize" and "BackPicEnabled", fall back to
        // that and do not keep what the previous landscape had.
        stream.ReadPoint("FullScreenRes", fullScreenRes, fullScreenRes);
        stream.ReadPoint("MovieRes", movieRes, movieRes);
        stream.ReadUInt("MovieCodec", movieCodec, movieCodec);
        stream.ReadInt("ShadowQuality", shadow, shadow);
        stream.ReadFloat2("LVViewFactors", lvViewFactors, lvViewFactors);
        stream.ReadFloat("LVViewWalkHeight", lvViewWalkHeight, lvViewWalkHeight);
        stream.ReadBool("LVCameraEnabled", lvCameraEnabled, lvCameraEnabled);
        stream.ReadInt("LVCameraIndex", lvCameraIndex, lvCameraIndex);
        stream.ReadBool("AutoDim", autoDimensions, autoDimensions);
        stream.ReadBool("AngleSnap", angleSnap, angleSnap);
        stream.ReadBool("GridSnap", gridSnap, gridSnap);
        stream.ReadFloat("GridSize", gridSize, gridSize);
        stream.ReadFloat("AngleSnapSize", angleSnapSize, angleSnapSize);
        // Read and dropped: Save writes this key as true each time, so no choice is held for it.
        bool showGrid = true;
        stream.ReadBool("ShowGrid", showGrid, true);
        // The default is passed as a pointer into a string. A copy keeps that pointer valid while
        // ambientSound, the output of the same call, is being overwritten.
        const std::string sound = ambientSound;
        stream.ReadDataName("AmbientSound", ambientSound, sound.c_str(), {"Default", "None"});
        stream.ReadInt("SoundVolume", soundVolume, soundVolume);
        stream.ReadInt("TimeOfDay", time, time);
        stream.ReadInt("WindAmt", wind, wind);
        stream.ReadInt("WildlifeAmt", wildlife, wildlife);
        stream.ReadFloat("TerrainSize", terrainSize, kDefaultTerrainSize);
        stream.ReadFloat("TerrainRes", terrainRes, kDefaultTerrainRes);
        // Dropped like ShowGrid; Save writes false.
        bool perspLocked = false;
        stream.ReadBool("PerspLocked", perspLocked, false);
        stream.ReadVector("CompassPos", compassPos, compassPos);
        stream.ReadFloat("CompassAngle", compassAngle, compassAngle);
        stream.ReadFloat("CompassSize", compassSize, compassSize);
        stream.ReadFloat("PrintScaleWorld", printScaleWorld, printScaleWorld);
        stream.ReadFloat("PrintScalePaper", printScalePaper, printScalePaper);
        uint32_t color = gridColor;
        stream.ReadUInt("GridColor", color, color);
        // Goes through the setter so that a colour from the file gets the fixed top byte too.
        SetGridColor(color);
        stream.ReadInt("PlantGrowth", plantGrowth, plantGrowth);
        stream.ReadBool("BackPicEnabled", backPicture.enabled, false);
        stream.ReadDataName("BackPicTex", backPicture.picture, "");
        stream.ReadFloat("BackPicCameraHeight", backPicture.cameraHeight, backPicture.cameraHeight);
        stream.ReadFloat("BackPicCameraFov", backPicture.fieldOfView, backPicture.fieldOfView);
        stream.ReadFloat("BackPicCameraAngle", backPicture.angle, backPicture.angle);
        stream.ReadFloat("BackPicCameraZoom", backPicture.zoom, backPicture.zoom);
        stream.ReadFloat2("BackPicCameraPan", backPicture.pan, Vec2());
    }
    // Values that index tables or size loops elsewhere are kept in their ranges. A lot's size or cell that is not
    // a positive number builds the default grid, so it is the default that the settings hold and save again.
    if (!std::isfinite(terrainSize) || terrainSize <= 0.0f)
        terrainSize = kDefaultTerrainSize;
    // The test for a finite number is needed besides the comparison: NaN <= 0 is false, so NaN
    // would pass as a valid cell size.
    if (!std::isfinite(terrainRes) || terrainRes <= 0.0f)
        terrainRes = kDefaultTerrainRes;
    // The walkthrough's eye height stays where the walk itself keeps it; a look rate that is no number or absurd
    // looks at the default rate.
    lvViewWalkHeight = std::isfinite(lvViewWalkHeight) ? std::clamp(lvViewWalkHeight, 12.0f, 4800.0f) : 60.0f;
    // The sign is kept, so a rate of -0.01 stays as it is, while 1.5 is replaced by 0.005. Each
    // axis is judged by itself.
    if (!std::isfinite(lvViewFactors.x) || std::fabs(lvViewFactors.x) > 1.0f)
        lvViewFactors.x = 0.005f;
    if (!std::isfinite(lvViewFactors.y) || std::fabs(lvViewFactors.y) > 1.0f)
        lvViewFactors.y = 0.005f;
    // A number out of range moves to the nearest limit: 7 becomes 3 and -1 becomes 0.
    shadowQuality = std::clamp(shadow, 0, 3);
    wildlifeAmount = std::clamp(wildlife, 0, 3);
    soundVolume = std::clamp(soundVolume, 0, 100);
    SetWindAmount(wind);
    // Last again, after every other value is in its range, since listeners run inside. It also
    // fetches the environment maps for the loaded time.
    SetTimeOfDay(time);
    return found;
}

bool Settings::Save(PropertyStream& stream) const
{
    bool written = true;
    // Once one write reports 0 the result stays false, but the later writes are still made.
    auto check = [&written](uint32_t result) { written = written && result > 0; };
    check(stream.WriteInt("[Settings]", 0));
    // Pairs are written as one text, for example "800,600", under a single key.
    check(stream.WriteValue("FullScreenRes", FormatPair(fullScreenRes.x, fullScreenRes.y)));
    check(stream.WriteValue("MovieRes", FormatPair(movieRes.x, movieRes.y)));
    check(stream.WriteUInt("MovieCodec", movieCodec));
    check(stream.WriteInt("ShadowQuality", shadowQuality));
    check(stream.WriteValue("LVViewFactors", FormatPair(lvViewFactors.x, lvViewFactors.y)));
    check(stream.WriteFloat("LVViewWalkHeight", lvViewWalkHeight));
    check(stream.WriteBool("LVCameraEnabled", lvCameraEnabled));
    check(stream.WriteInt("LVCameraIndex", lvCameraIndex));
    check(stream.WriteBool("AutoDim", autoDimensions));
    check(stream.WriteBool("AngleSnap", angleSnap));
    check(stream.WriteBool("GridSnap", gridSnap));
    check(stream.WriteFloat("GridSize", gridSize));
    check(stream.WriteFloat("AngleSnapSize", angleSnapSize));
    // A constant that keeps the key in the file; Load ignores its value.
    check(stream.WriteBool("ShowGrid", true));
    check(stream.WriteString("AmbientSound", ambientSound));
    check(stream.WriteInt("SoundVolume", soundVolume));
    check(stream.WriteInt("TimeOfDay", timeOfDay));
    check(stream.WriteInt("WindAmt", windAmount));
    check(stream.WriteInt("WildlifeAmt", wildlifeAmount));
    check(stream.WriteFloat("TerrainSize", terrainSize));
    check(stream.WriteFloat("TerrainRes", terrainRes));
    check(stream.WriteBool("PerspLocked", false));
    check(stream.WriteVector("CompassPos", compassPos));
    check(stream.WriteFloat("CompassAngle", compassAngle));
    check(stream.WriteFloat("CompassSize", compassSize));
    check(stream.WriteFloat("PrintScaleWorld", printScaleWorld));
    check(stream.WriteFloat("PrintScalePaper", printScalePaper));
    check(stream.WriteUInt("GridColor", gridColor));
    check(stream.WriteInt("PlantGrowth", plantGrowth));
    check(stream.WriteBool("BackPicEnabled", backPicture.enabled));
    check(stream.WriteString("BackPicTex", backPicture.picture));
    check(stream.WriteFloat("BackPicCameraHeight", backPicture.cameraHeight));
    check(stream.WriteFloat("BackPicCameraFov", backPicture.fieldOfView));
    check(stream.WriteFloat("BackPicCameraAngle", backPicture.angle));
    check(stream.WriteFloat("BackPicCameraZoom", backPicture.zoom));
    check(stream.WriteValue("BackPicCameraPan", FormatPair(backPicture.pan.x, backPicture.pan.y)));
    return written;
}

// ---- Program-wide values ----

bool Settings::ReadProgramBool(const char* key, bool defaultValue) const
{
    // Any positive number counts as true; 0 and negative numbers are false.
    return store.GetInt(kSection, key, defaultValue ? 1 : 0) > 0;
}

void Settings::WriteProgramInt(const char* key, int32_t value)
{
    // A store that cannot write keeps the value for this run only.
    store.SetInt(kSection, key, value);
}

void Settings::ReadProgramValues()
{
    metric = ReadProgramBool("Metric", false);
    lvViewInverted = ReadProgramBool("LVViewInverted", false);
    lvViewAutoLevel = ReadProgramBool("LVViewAutoLevel", true);
    // Stored as a whole number, so a fraction of a minute does not survive a reload.
    autoSaveFreq = static_cast<float>(store.GetInt(kSection, "AutoSaveFreq", 10));
    autoSaveEnabled = ReadProgramBool("AutoSaveEnabled", false);
    hwAccelAllowed = ReadProgramBool("HWAccelAllowed", true);
    coronas = ReadProgramBool("Coronas", true);
    gamma = ReadProgramBool("Gamma", true);
    antiAliasing = ReadProgramBool("AntiAliasing", false);
    anisotropicFiltering = ReadProgramBool("AnisotropicFiltering", false);
    showIntro = ReadProgramBool("ShowIntro", true);
    highlighting = ReadProgramBool("Highlighting", true);
    plantZoneMap = store.GetInt(kSection, "PlantZoneMap", 0);
    uiColorScheme = store.GetInt(kSection, "UIColorScheme", 5);
    // Negative counts are raised to 0, so users of the value need not expect them.
    softwareThreads = std::max(0, store.GetInt(kSection, "SoftwareThreads", 0));
}

void Settings::SetMetric(bool on)
{
    // The pattern of the program-wide setters: the member changes for this run and the store is
    // written at once, as Save does not include these values.
    metric = on;
    WriteProgramInt("Metric", on ? 1 : 0);
}

void Settings::SetLVViewInverted(bool on)
{
    lvViewInverted = on;
    WriteProgramInt("LVViewInverted", on ? 1 : 0);
}

void Settings::SetLVViewAutoLevel(bool on)
{
    lvViewAutoLevel = on;
    WriteProgramInt("LVViewAutoLevel", on ? 1 : 0);
}

void Settings::SetAutoSaveFreq(float minutes)
{
    autoSaveFreq = minutes;
    // Truncated toward zero; a value outside the integer range (or NaN)
    // stores its nearest limit (or 0).
    int32_t stored = 0;
    // NaN has to be kept out, because it passes through clamp unchanged and its conversion to an
    // integer is undefined.
    if (!std::isnan(minutes)) {
        // Worked in double, which holds both integer limits exactly; float would round 2147483647
        // up to 2147483648. So 7.9 stores 7, and 1e12 stores 2147483647.
        const double whole = std::trunc(static_cast<double>(minutes));
        stored = static_cast<int32_t>(std::clamp(whole, -2147483648.0, 2147483647.0));
    }
    WriteProgramInt("AutoSaveFreq", stored);
}

void Settings::SetAutoSaveEnabled(bool on)
{
    autoSaveEnabled = on;
    WriteProgramInt("AutoSaveEnabled", on ? 1 : 0);
}

void Settings::SetHWAccelAllowed(bool on)
{
    hwAccelAllowed = on;
    WriteProgramInt("HWAccelAllowed", on ? 1 : 0);
}

void Settings::SetCoronas(bool on)
{
    coronas = on;
    WriteProgramInt("Coronas", on ? 1 : 0);
}

void Settings::SetGamma(bool on)
{
    gamma = on;
    WriteProgramInt("Gamma", on ? 1 : 0);
}

void Settings::SetAntiAliasing(bool on)
{
    antiAliasing = on;
    WriteProgramInt("AntiAliasing", on ? 1 : 0);
    Publish();
}

void Settings::SetAnisotropicFiltering(bool on)
{
    anisotropicFiltering = on;
    WriteProgramInt("AnisotropicFiltering", on ? 1 : 0);
    Publish();
}

void Settings::SetShowIntro(bool on)
{
    showIntro = on;
    WriteProgramInt("ShowIntro", on ? 1 : 0);
}

void Settings::SetHighlighting(bool on)
{
    highlighting = on;
    WriteProgramInt("Highlighting", on ? 1 : 0);
}

void Settings::SetPlantZoneMap(int32_t map)
{
    plantZoneMap = map;
    WriteProgramInt("PlantZoneMap", map);
}

void Settings::SetUIColorScheme(int32_t scheme)
{
    uiColorScheme = scheme;
    WriteProgramInt("UIColorScheme", scheme);
}

int32_t Settings::GetMatWizardType() const
{
    // Read as unsigned: a negative value is as far out of range as a large one.
    const auto type = static_cast<uint32_t>(store.GetInt(kSection, "MatWizardType", 5));
    // Types 0 to 9 are accepted. A stored -1 turns into 4294967295 and so gives 5, just as 10
    // does.
    return type >= 10 ? 5 : static_cast<int32_t>(type);
}

void Settings::SetMatWizardType(int32_t type)
{
    WriteProgramInt("MatWizardType", type);
}

int32_t Settings::GetModelWizardType() const
{
    const auto type = static_cast<uint32_t>(store.GetInt(kSection, "ModelWizardType", 0));
    // The same check with types 0 to 10 and the fallback 0.
    return type >= 11 ? 0 : static_cast<int32_t>(type);
}

void Settings::SetModelWizardType(int32_t type)
{
    WriteProgramInt("ModelWizardType", type);
}

// ---- Per-landscape values ----

void Settings::SetGridColor(uint32_t color)
{
    // The caller's top byte is discarded and replaced by 0xC0: 0x00FF8040 becomes 0xC0FF8040.
    gridColor = (color & 0x00FFFFFFu) | 0xC0000000u;
}

void Settings::SetWindAmount(int32_t amount)
{
    // The limit is applied before Publish, so Model receives an amount from 0 to 3.
    windAmount = std::clamp(amount, 0, 3);
    Publish();
}

void Settings::SetAutoDimensions(bool on)
{
    autoDimensions = on;
    // The value is stored in either case, but listeners hear only of the current settings, so an
    // older instance cannot announce a state that is not in force.
    if (CurrentSettings() == this)
        SettingsListener::Get().AutoDimensionsChanged(on);
}

// ---- Time of day ----

void Settings::SetTimeOfDay(int32_t index)
{
    // An index out of range becomes the default time, not the nearest one, because the numbers are
    // names of presets and not a scale.
    timeOfDay = index >= 0 && index < kPresetCount ? index : kDefaultTimeOfDay;
    if (CurrentSettings() == this) {
        // Listeners already see the new preset when they ask, but the environment maps are still
        // the previous ones until the end of this method.
        SettingsListener::Get().TimeOfDayChanged(timeOfDay);
        TimeOfDaySubscriber::NotifyAll(timeOfDay);
    }

    // For the preset "noon" this gives "data\envmap\noon_env", to which the cube map adds ".dds"
    // and the flat picture ".jpg".
    const std::string base = std::string(kEnvironmentFolder) + GetTimeOfDayPreset().name + "_env";
    CubeTexture* cube = nullptr;
    Texture* texture = nullptr;
    // Textures live on the graphics device; without one there are no maps.
    if (CurrentDevice && CurrentDevice->D3DDevice) {
        cube = App::GetCubeTexture(base + ".dds");
        // A cube map that loaded nothing, not even the default, is none.
        if (cube && !cube->D3DCubeTexture)
            cube = nullptr;
        texture = App::GetTexture(base + ".jpg");
    }
    // Both are assigned even when null, so maps of the previous time do not linger when there is
    // no device or no usable cube map.
    AssignResource(environmentCube, cube);
    AssignResource(environmentTexture, texture);
}

const TimeOfDayPreset& Settings::GetPreset(int32_t index) const
{
    // The same fallback as in SetTimeOfDay, so any index is valid and the lookup stays inside the
    // table.
    return presets[static_cast<size_t>(index >= 0 && index < kPresetCount ? index : kDefaultTimeOfDay)];
}

Vec3 Settings::GetSunDirection() const
{
    const Vec3& sun = GetTimeOfDayPreset().sunDirection;
    // The compass angle is in degrees while cos and sin take radians.
    const float a = compassAngle * kDegreesToRadians;
    const float c = std::cos(a);
    const float s = std::sin(a);
    // A turn about the vertical axis: y is unchanged, and at 90 degrees a sun direction of (1, 0,
    // 0) becomes (0, 0, -1).
    Vec3 turned(sun.x * c + sun.z * s, sun.y, sun.z * c - sun.x * s);
    const float length = std::sqrt(turned.x * turned.x + turned.y * turned.y + turned.z * turned.z);
    // A direction of practically no length is returned as it is, which avoids dividing by zero;
    // any other comes back with length 1.
    if (length > 0.000001f)
        turned = Vec3(turned.x / length, turned.y / length, turned.z / length);
    return turned;
}

void Settings::GetLightColors(float ambient[3], float diffuse[3]) const
{
    const TimeOfDayPreset& preset = GetTimeOfDayPreset();
    for (int i = 0; i < 3; ++i) {
        ambient[i] = preset.ambient[i];
        diffuse[i] = preset.diffuse[i];
    }
}

void Settings::GetGammaPoints(float& blackPoint, float& whitePoint) const
{
    blackPoint = GetTimeOfDayPreset().gammaBlack;
    whitePoint = GetTimeOfDayPreset().gammaWhite;
}

void Settings::GetEnvironmentMap(CubeTexture*& cube, Texture*& texture) const
{
    // Either may be null, for instance when no graphics device existed at the last change of time.
    // A later SetTimeOfDay or ReleaseEnvironmentMaps can replace or drop what is handed out here.
    cube = environmentCube;
    texture = environmentTexture;
}

std::string Settings::GetAmbientSound(bool resolve) const
{
    // The unresolved form is the stored choice, which may be the word "Default" or "None" and not
    // a file.
    if (!resolve)
        return ambientSound;
    // Follows the time of day: in the evening it is "frogs.wav" in the ambient sound folder. Case
    // is ignored in both words.
    if (EqualsNoCase(ambientSound, "default"))
        return std::string(kAmbientSoundFolder) + GetTimeOfDayPreset().sound;
    // Silence is answered as an empty string, so callers must test for that before they open a
    // file.
    if (EqualsNoCase(ambientSound, "none"))
        return std::string();
    return ambientSound;
}

void Settings::ReleaseEnvironmentMaps()
{
    // Assigning null gives up both maps. Getters answer null from here until SetTimeOfDay fetches
    // maps again.
    AssignResource(environmentCube, static_cast<CubeTexture*>(nullptr));
    AssignResource(environmentTexture, static_cast<Texture*>(nullptr));
}

// ---- Background picture, plant search ----

void Settings::SetBackPicture(const BackPictureSettings& settings)
{
    backPicture = settings;
    if (backPicture.enabled) {
        DataFileSystem* dataFiles = DataFileSystem::Get();
        // A picture that cannot be found, or no data file system to ask, turns the background off,
        // while its name and camera values are kept.
        if (!dataFiles || !dataFiles->Exists(backPicture.picture))
            backPicture.enabled = false;
    }
}

void Settings::SetPlantSearch(const PlantSearch& filter)
{
    plantSearch = filter;
    // Worked out again after the copy, so the flags match the new filter and not whatever the
    // caller left in them.
    plantSearch.UpdateAllFlags();
}

// ---- User folders ----

Settings::FolderInfo Settings::GetFolderInfo(int32_t kind)
{
    // Callers read the first character of the key without a null test, so the key of a default
    // FolderInfo must point to a string, if only an empty one.
    if (kind < 0 || kind >= kFolderKindCount)
        return FolderInfo();
    return kFolders[kind];
}

std::string Settings::GetFolder(int32_t kind) const
{
    const FolderInfo info = GetFolderInfo(kind);
    // The folder used last wins over the default place. It is returned as stored, without a check
    // that it exists and without creating it.
    if (*info.key) {
        std::string stored = store.GetString(kSection, std::string("LastUsedDir_") + info.key, "");
        if (!stored.empty())
            return WithSeparator(std::move(stored));
    }
    std::string base = GetUserFolder(info.base);
    // When the system names no such user folder, the home folder stands in, so there is still a
    // place to offer.
    if (base.empty())
        base = HomeFolder();
    const std::string folder = JoinUserFolder(WithSeparator(base), info);
    if (info.create) {
        std::error_code error;
        // Has to be asked before the folder is made. Afterwards it would exist in every case and
        // the samples would not be copied.
        const bool existed = std::filesystem::exists(NativePath(folder), error);
        MakeDirectories(folder);
        // The samples the program ships arrive with the folder the user opens them from.
        if (!existed && kind == kSampleSceneKind)
            CopyBundledSamples(folder);
    }
    return folder;
}

std::string Settings::GetDefaultFolder(int32_t kind)
{
    const FolderInfo info = GetFolderInfo(kind);
    // Unlike GetFolder, this ignores the folder used last, creates nothing on disk and has no home
    // folder to fall back on: without a base the answer is empty.
    const std::string base = GetUserFolder(info.base);
    if (base.empty())
        return std::string();
    return JoinUserFolder(WithSeparator(base), info);
}

void Settings::SetLastUsedFolder(int32_t kind, std::string_view path)
{
    const FolderInfo info = GetFolderInfo(kind);
    // A kind without a key, such as a number out of range, has no place in the store, so its
    // folder is not remembered.
    if (!*info.key)
        return;
    // For kind 4 the name is "LastUsedDir_scene". Storing an empty path sends GetFolder back to
    // the default place.
    store.SetString(kSection, std::string("LastUsedDir_") + info.key, path);
}

// ---- Run values ----

void Settings::SetDebugFlags(uint32_t flags)
{
    debugFlags = flags;
    // Model keeps its own copy of the flags, so it has to be refreshed after each change.
    Publish();
}

void Settings::SetDisplayFlags(uint32_t flags)
{
    displayFlags = flags;
    Publish();
}

void Settings::Publish() const
{
    // Keeps an older Settings from overwriting the values of the newest one. Its own members still
    // change, and they reach Model if it becomes current when the newer one is destroyed.
    if (CurrentSettings() != this)
        return;
    Model::WindAmount = windAmount;
    Model::DebugFlags = debugFlags;
}
