#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "app/document/BackPictureSettings.h"
#include "app/document/PlantSearch.h"
#include "app/document/TimeOfDayPreset.h"
#include "core/io/DataFileSystem.h"
#include "core/math/ScreenPoint.h"
#include "core/text/StringList.h"
#include "core/math/Vec2.h"
#include "core/math/Vec3.h"
#include "platform/settings/UserFolders.h"

class CubeTexture;
class PropertyStream;
class SettingsStore;
class Texture;

// The program's options, in one object for the whole run:
// - program-wide values, kept in the settings store's section "Settings"
//   (read by Reset, written at once by their setters);
// - per-landscape values, kept in the landscape file's "[Settings]" block
//   (Load, Save) and set back to a new landscape's values by Reset;
// - values of the run only: the six time-of-day presets, the environment
//   maps of the current one, the ambient sound list, the background-picture
//   camera, the plant search filter and the debug, option, drawing and
//   display flags;
// - the user folders offered by the file dialogs.
//
// The newest Settings is the program's (Get); making one replaces the one
// before until it is destroyed, which is how tests put their own in place. The
// program's Settings keeps the lower layers current: the unit functions read
// its "Metric" value, model drawing its wind amount and debug flags, and the
// hardware device its anti-aliasing, anisotropic filtering and wire-frame
// options.
class Settings
{
public:
    // The store's section of the program-wide values.
    static constexpr const char* kSection = "Settings";
    // Per-landscape defaults that are not plain literals elsewhere.
    static constexpr Vec3 kDefaultCompassPosition{2768.0f, 0.0f, 1344.0f};
    static constexpr float kDefaultCompassSize = 600.0f;
    // The lot's side and the terrain's cell, in units.
    static constexpr float kDefaultTerrainSize = 2688.0f;
    static constexpr float kDefaultTerrainRes = 6.0f;
    static constexpr uint32_t kDefaultGridColor = 0xC0B8DBFEu;
    static constexpr int32_t kPresetCount = 6;
    static constexpr int32_t kDefaultTimeOfDay = 1;
    static constexpr int32_t kFolderKindCount = 9;
    // The folder of the ambient sounds (data file names).
    static constexpr const char* kAmbientSoundFolder = "data\\sound\\ambient\\";

    // Debug-flags word.
    static constexpr uint32_t kDebugBoundingBoxes = 4;
    static constexpr uint32_t kDebugHideSky = 16;
    static constexpr uint32_t kDebugVertexNormals = 32;
    static constexpr uint32_t kDebugRayHitNormals = 64;
    // Option-flags word (default 12).
    static constexpr uint32_t kDefaultOptionFlags = 12;
    static constexpr uint32_t kOptionStopWaterAnimation = 2;
    // Drawing-flags word: unselected objects as white wire boxes (raised by
    // the viewport for a frame drawn during a drag on the software device),
    // plants in wire frame.
    static constexpr uint32_t kDrawBoxesOnly = 2;
    static constexpr uint32_t kDrawPlantsWireframe = 0x10;
    // Display flags: the whole picture in wire frame; models hidden in
    // capture frames (the background capture clears it); boxes-only drawing
    // allowed while dragging (the viewport raises kDrawBoxesOnly only then).
    static constexpr uint32_t kDisplayWireframe = 1;
    static constexpr uint32_t kDisplayHideInCapture = 2;
    static constexpr uint32_t kDisplayDragBoxes = 4;

    // What a kind of user folder is (GetFolderInfo). Kinds 0 to 8: materials,
    // pictures, screen shots, movies, landscapes, sample landscapes, models,
    // material lists, price lists.
    struct FolderInfo
    {
        // The folder's name under "<base>/Brellow Tavik/"; null: the base
        // folder itself.
        const char* folder = nullptr;
        // The store key's suffix after "LastUsedDir_".
        const char* key = "";
        UserFolder base = UserFolder::Documents;
        // Made (with its parents) when asked for and missing.
        bool create = false;
    };

    // Becomes the program's settings over the store (the installed settings
    // store when none is named), builds the ambient sound list from the data
    // file system, the presets, and resets. windowFlag: the program was
    // started with "window", so the walkthrough does not go full screen.
    explicit Settings(bool windowFlag = false);
    Settings(SettingsStore& store, bool windowFlag = false);
    Settings(const Settings&) = delete;
    Settings& operator=(const Settings&) = delete;
    // Releases the environment maps (so the settings go before the resource
    // registries do); the newest settings still alive become the program's
    // again.
    ~Settings();

    // The program's settings, or null when there are none.
    static Settings* Get();
    // The install-folder answer for the data file system: the machine-wide
    // "Directory" of the installed settings store, or the program's own
    // folder when none is stored.
    static DataFileSystem::InstallFolderQuery InstallFolderQuery();

    SettingsStore& GetStore() const { return store; }

    // ---- Documents ----

    // Every per-landscape value to a new landscape's (the movie codec and the
    // background-picture settings stay), the run's values as at start, the
    // program-wide values from the store, then SetTimeOfDay(1).
    void Reset();
    // Reads the "[Settings]" block: seeks its section line, then reads its
    // keys in the file's order. A key that is not the next line keeps the
    // current value (or its fixed default for "TerrainSize", "TerrainRes",
    // "BackPicEnabled", "BackPicTex" and "BackPicCameraPan"), and so does
    // every key after it. Then the shadow quality, wind and wildlife amounts
    // (each 0 to 3) and the sound volume (0 to 100) are stored, limited to
    // their ranges, and the time of day goes through SetTimeOfDay (a value
    // outside 0..5 reads as 1). False when there is no "[Settings]" line.
    bool Load(PropertyStream& stream);
    // Writes the block Load reads, in its order; false when a line could not
    // be written.
    bool Save(PropertyStream& stream) const;

    // ---- Program-wide values (store section "Settings") ----

    bool IsMetric() const { return metric; }
    bool IsLVViewInverted() const { return lvViewInverted; }
    bool IsLVViewAutoLevel() const { return lvViewAutoLevel; }
    float GetAutoSaveFreq() const { return autoSaveFreq; }
    bool IsAutoSaveEnabled() const { return autoSaveEnabled; }
    bool IsHWAccelAllowed() const { return hwAccelAllowed; }
    bool IsCoronas() const { return coronas; }
    bool IsGamma() const { return gamma; }
    bool IsAntiAliasing() const { return antiAliasing; }
    bool IsAnisotropicFiltering() const { return anisotropicFiltering; }
    bool IsShowIntro() const { return showIntro; }
    bool IsHighlighting() const { return highlighting; }
    int32_t GetPlantZoneMap() const { return plantZoneMap; }
    // The threads the software device draws a frame on ("SoftwareThreads"): 1 one thread, 0 one per core.
    int32_t GetSoftwareThreads() const { return softwareThreads; }
    int32_t GetUIColorScheme() const { return uiColorScheme; }

    // Each keeps the value and writes it to the store at once (booleans as 1
    // or 0).
    void SetMetric(bool on);
    void SetLVViewInverted(bool on);
    void SetLVViewAutoLevel(bool on);
    // Kept as given; stored truncated toward zero (7.9 stores 7).
    void SetAutoSaveFreq(float minutes);
    void SetAutoSaveEnabled(bool on);
    void SetHWAccelAllowed(bool on);
    void SetCoronas(bool on);
    void SetGamma(bool on);
    void SetAntiAliasing(bool on);
    void SetAnisotropicFiltering(bool on);
    void SetShowIntro(bool on);
    void SetHighlighting(bool on);
    void SetPlantZoneMap(int32_t map);
    void SetUIColorScheme(int32_t scheme);

    // The wizards' last chosen types, read from the store at each call:
    // "MatWizardType" (0 to 9, else 5) and "ModelWizardType" (0 to 10, else 0).
    int32_t GetMatWizardType() const;
    void SetMatWizardType(int32_t type);
    int32_t GetModelWizardType() const;
    void SetModelWizardType(int32_t type);

    // ---- Per-landscape values ("[Settings]" block) ----

    // Width (x) and height (y) of the full-screen walkthrough: 640 x 480 on a
    // low-end device or a desktop narrower than 800 pixels, else 800 x 600.
    ScreenPoint fullScreenRes{800, 600};
    ScreenPoint movieRes{640, 480};
    // The movie compressor's four-character code; only files and the movie
    // settings change it.
    uint32_t movieCodec = 0;
    // 0 to 3; 0 builds no lightmaps.
    int32_t shadowQuality = 2;
    Vec2 lvViewFactors{0.005f, 0.005f};
    float lvViewWalkHeight = 60.0f;
    bool lvCameraEnabled = false;
    int32_t lvCameraIndex = 0;
    bool angleSnap = true;
    bool gridSnap = true;
    float gridSize = 48.0f;
    // Radians.
    float angleSnapSize = 1.570796f;
    // "Default" (the time of day's sound), "None" or a data file name.
    std::string ambientSound = "Default";
    // Percent, 0 to 100.
    int32_t soundVolume = 100;
    // 0 to 3.
    int32_t wildlifeAmount = 2;
    // Positive and finite (a file's other values read as the defaults).
    float terrainSize = kDefaultTerrainSize;
    float terrainRes = kDefaultTerrainRes;
    Vec3 compassPos = kDefaultCompassPosition;
    // The north direction in degrees; also turns the sun.
    float compassAngle = 0.0f;
    float compassSize = kDefaultCompassSize;
    float printScaleWorld = 120.0f;
    float printScalePaper = 1.0f;
    // Months.
    int32_t plantGrowth = 0;

    // 0xAARRGGBB; the alpha byte is always 0xC0.
    uint32_t GetGridColor() const { return gridColor; }
    void SetGridColor(uint32_t color);

    // The wind amount, 0 to 3 (values outside are limited); model drawing
    // follows it at once.
    int32_t GetWindAmount() const { return windAmount; }
    void SetWindAmount(int32_t amount);

    bool GetAutoDimensions() const { return autoDimensions; }
    // Stores "AutoDim" and tells the scene to show or hide dimension objects.
    void SetAutoDimensions(bool on);
    // Sets the flag and tells no one: a picture rendered without the labels sets it for its rendering and puts it
    // back, and nothing that follows the setting sees either change.
    void SetAutoDimensionsQuietly(bool on) { autoDimensions = on; }

    // ---- Time of day ----

    int32_t GetTimeOfDay() const { return timeOfDay; }
    // Makes the preset current (an index outside 0..5 reads as 1): the sky box
    // takes it, and the environment cube map "data\envmap\<name>_env.dds" and
    // texture "data\envmap\<name>_env.jpg" replace the previous ones. Without
    // a graphics device both stay none.
    void SetTimeOfDay(int32_t index);
    const TimeOfDayPreset& GetTimeOfDayPreset() const { return presets[static_cast<size_t>(timeOfDay)]; }
    const TimeOfDayPreset& GetPreset(int32_t index) const;

    // The current preset's sun direction turned about the vertical axis by
    // "CompassAngle" (degrees), unit length.
    Vec3 GetSunDirection() const;
    // The current preset's light colours as r, g, b.
    void GetLightColors(float ambient[3], float diffuse[3]) const;
    // The current preset's black and white points of the gamma ramp.
    void GetGammaPoints(float& blackPoint, float& whitePoint) const;
    // The current environment maps; either may be null.
    void GetEnvironmentMap(CubeTexture*& cube, Texture*& texture) const;
    CubeTexture* GetEnvironmentCube() const { return environmentCube; }
    Texture* GetEnvironmentTexture() const { return environmentTexture; }

    // Without resolve: the stored "AmbientSound". With it: the current
    // preset's sound file for "default", nothing for "none" (any case), else
    // the stored name.
    std::string GetAmbientSound(bool resolve) const;
    // "None", "Default", then the sound files of "data\sound\ambient\" sorted
    // without regard to case (each name once).
    const StringList& GetAmbientSoundList() const { return ambientSounds; }

    // ---- Background picture ----

    const BackPictureSettings& GetBackPicture() const { return backPicture; }
    // Stores a copy; a picture whose file no data source has is switched off.
    void SetBackPicture(const BackPictureSettings& settings);
    // The picture's zoom (percent) and pan (clip units) as the view's drags change them; the picture stays.
    void SetBackPictureView(float zoom, const Vec2& pan)
    {
        backPicture.zoom = zoom;
        backPicture.pan = pan;
    }
    bool IsBackPictureEnabled() const { return backPicture.enabled; }
    // A new landscape's background picture (a new document does this; opening
    // one keeps the camera values a file does not name).
    void ResetBackPicture() { backPicture = BackPictureSettings(); }

    // ---- Plant search ----

    const PlantSearch& GetPlantSearch() const { return plantSearch; }
    // Stores a copy with its two "all" flags recomputed.
    void SetPlantSearch(const PlantSearch& filter);

    // ---- User folders ----

    // The kind's description; kinds outside 0..8 give an empty description
    // (no folder, empty key, not created).
    static FolderInfo GetFolderInfo(int32_t kind);
    // The folder a file dialog offers for the kind, ending with a separator:
    // the one last used ("LastUsedDir_" + key) when one is stored; else the
    // base folder (the program's home folder when the desktop names none),
    // "Brellow Tavik" and the kind's folder, made when the kind asks for it.
    std::string GetFolder(int32_t kind) const;
    // The same without the last used folder and without making anything:
    // where the kind's files go by default; empty when the desktop names no
    // base folder.
    static std::string GetDefaultFolder(int32_t kind);
    // Stores the folder as the kind's last used one.
    void SetLastUsedFolder(int32_t kind, std::string_view path);

    // ---- Values of the run ----

    // The walkthrough goes full screen (not when started with "window"); the
    // movie writer sets it aside while it records.
    bool liveviewFullScreen = true;
    // Squared pixels within which points snap to the grid.
    float gridSnapDistance = 400.0f;
    // The rotate tool snaps only this close to a snap angle (radians).
    float angleSnapTolerance = 0.1745329f;
    // The walkthrough's navigation help is shown (toggled by the walkthrough
    // tool).
    bool liveviewNavigation = true;
    uint32_t optionFlags = kDefaultOptionFlags;
    uint32_t drawingFlags = 0;

    uint32_t GetDebugFlags() const { return debugFlags; }
    // Model drawing follows the word at once.
    void SetDebugFlags(uint32_t flags);
    uint32_t GetDisplayFlags() const { return displayFlags; }
    // The hardware device's wire-frame option follows kDisplayWireframe.
    void SetDisplayFlags(uint32_t flags);

private:
    void InitTimesOfDay();
    void BuildAmbientSoundList();
    void ReadProgramValues();
    bool ReadProgramBool(const char* key, bool defaultValue) const;
    void WriteProgramInt(const char* key, int32_t value);
    // The full-screen resolution for the current device and desktop.
    static ScreenPoint DefaultFullScreenRes();
    // Hands the values the lower layers read to them.
    void Publish() const;
    void ReleaseEnvironmentMaps();

    SettingsStore& store;
    bool windowFlag = false;

    bool metric = false;
    bool lvViewInverted = false;
    bool lvViewAutoLevel = true;
    float autoSaveFreq = 10.0f;
    bool autoSaveEnabled = false;
    bool hwAccelAllowed = true;
    bool coronas = true;
    bool gamma = true;
    bool antiAliasing = false;
    bool anisotropicFiltering = false;
    bool showIntro = true;
    bool highlighting = true;
    int32_t plantZoneMap = 0;
    int32_t uiColorScheme = 5;
    int32_t softwareThreads = 0;

    uint32_t gridColor = kDefaultGridColor;
    int32_t windAmount = 2;
    bool autoDimensions = true;
    int32_t timeOfDay = kDefaultTimeOfDay;

    std::array<TimeOfDayPreset, kPresetCount> presets;
    CubeTexture* environmentCube = nullptr;
    Texture* environmentTexture = nullptr;
    StringList ambientSounds;
    BackPictureSettings backPicture;
    PlantSearch plantSearch;
    uint32_t debugFlags = 0;
    uint32_t displayFlags = 0;
};
