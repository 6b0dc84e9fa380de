#pragma once

#include "app/controls/SkinDialog.h"
#include "app/document/PlantSearch.h"

class QKeyEvent;

// "Search for Plants": edits a copy of the catalog's plant search (a common-name and a botanical-name text, the five
// plant types and the eleven hardiness zones). "Search" keeps the edits with the texts' blanks at both ends removed;
// the caller stores the record. "USDA Hardiness Zones..." shows the zone maps over it.
class PlantSearchDlg : public SkinDialog
{
public:
    static constexpr int kNameId = 4291;
    static constexpr int kBotanicalId = 4243;
    // The type boxes in the record's order: Annuals, Perennials, Water Garden, Trees, Shrubs.
    static constexpr int kCategoryIds[PlantSearch::kCategoryCount] = {4107, 4108, 4102, 4099, 4101};
    // The zone boxes of zones 1 to 11.
    static constexpr int kZoneIds[PlantSearch::kZoneCount] = {4292, 4100, 4103, 4104, 4105, 4106,
                                                              4113, 4114, 4115, 4116, 4117};
    static constexpr int kZonesButtonId = 3;
    static constexpr int kGroupId = 4268;
    static constexpr int kHelpId = 9;
    static constexpr int kHelpTopic = 423;

    PlantSearchDlg(const PlantSearch& search, QWidget* parent);

    // The record as edited (after "Search": as read from the controls, its texts trimmed).
    const PlantSearch& GetSearch() const { return search; }
    QWidget* Control(int id) const;

    void accept() override;

protected:
    bool OnControlEvent(const ControlEvent& event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Exchange(bool save);

    PlantSearch search;
};
