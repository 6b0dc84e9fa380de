#pragma once

#include <cstdint>
#include <string>

#include "app/controls/SkinDialog.h"

class QComboBox;
class QKeyEvent;
class TextureImage;

// "USDA Plant Hardiness Zones": the zone map of one of five regions, at its own size, chosen from a list. "Close"
// remembers the region shown (the program setting "PlantZoneMap"); Escape and the close box keep the stored one.
class PlantZoneDlg : public SkinDialog
{
public:
    static constexpr int kRegionListId = 4296;
    static constexpr int kMapId = 3;
    static constexpr int kGroupId = 4268;
    static constexpr int kHelpId = 9;
    static constexpr int kHelpTopic = 423;
    static constexpr int kRegionCount = 5;
    // The maps lie in this folder.
    static constexpr const char* kMapFolder = "data\\ui\\";

    explicit PlantZoneDlg(QWidget* parent);

    // The picture file of a region ("plantzone_us_east.jpg" for 0), empty outside 0 to 4.
    static std::string MapFile(int32_t region);
    int32_t GetRegion() const { return region; }
    QComboBox* GetRegionList() const { return regions; }
    TextureImage* GetMap() const { return map; }

    // Reads the list (a change of the selection), then the step after every transfer.
    void ReadControls();

    void accept() override;

protected:
    bool OnControlEvent(const ControlEvent& event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void AfterTransfer();

    int32_t region = 0;
    QComboBox* regions = nullptr;
    TextureImage* map = nullptr;
};
