#pragma once

#include <cstdint>
#include <string>

#include "app/controls/SkinDialog.h"

class QKeyEvent;
class Slider;
class TextureImage;

// "Terrain material": the ground's material (clicking the picture opens the artwork chooser on the terrain
// textures) and the terrain's size and resolution, three steps each. OK resizes the terrain only when the size or
// the resolution changed, storing both settings before the terrain takes them (a reopened landscape comes back at
// its size); with the background picture on, the smallest size becomes the middle one.
class TerrainSettings : public SkinDialog
{
public:
    static constexpr int kImageId = 4067;
    static constexpr int kSizeSliderId = 4285;
    static constexpr int kSizeLabelId = 4286;
    static constexpr int kResolutionSliderId = 4236;
    static constexpr int kResolutionLabelId = 4237;
    static constexpr int kHelpId = 9;
    static constexpr int kHelpTopic = 82;
    static constexpr int kTerrainTitleId = 1525; // "Terrain"
    static constexpr const char* kTerrainFolder = "data\\terrain\\";
    static constexpr float kSizes[3] = {1152.0f, 2688.0f, 5952.0f};
    static constexpr float kResolutions[3] = {10.0f, 6.0f, 4.0f};

    explicit TerrainSettings(QWidget* parent);

    // The table's index of a size or a resolution; a value that matches none counts as the middle one.
    static int SizeIndexOf(float size);
    static int ResolutionIndexOf(float resolution);
    // The size label: the size rounded to a multiple of 300 as a length, " x ", the same again.
    static std::string SizeLabel(int index);

    int GetSizeIndex() const { return sizeIndex; }
    int GetResolutionIndex() const { return resolutionIndex; }
    void SetIndices(int size, int resolution);
    const std::string& GetMaterial() const { return material; }
    // The artwork chooser over the terrain textures; the picture shows the choice.
    void ChooseMaterial();

    // The sizes and the resolution applied (as OK does), then the material; true when the terrain was resized.
    bool Apply();
    // OK changed the terrain's size: the command zooms the cameras to the objects.
    bool SizeChanged() const { return sizeChangedOnOk; }
    void accept() override;

protected:
    bool OnControlEvent(const ControlEvent& event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void ShowLabels();

    bool sizeChangedOnOk = false;
    int sizeIndex = 1;
    int resolutionIndex = 1;
    std::string material;
    Slider* sizeSlider = nullptr;
    Slider* resolutionSlider = nullptr;
    TextureImage* image = nullptr;
};
