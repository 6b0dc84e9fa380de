#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <QBrush>
#include <QImage>
#include <QPoint>
#include <QWidget>

#include "catalog/wizards/StylePages.h"
#include "catalog/wizards/WizardDlg.h"
#include "core/math/Vec3.h"
#include "core/math/Vec3List.h"

class Checkbox;
class Fence;
class Groupbox;
class LotPositionsPage;
class Object;
class RadioButton;

// The Landscape Wizard: a new landscape built from a lot size, a pond style (or none), a house style, a fence style
// and where the user put house, pond and fence on a small map of the lot.
namespace LandscapeWizard {
constexpr int kCaptionId = 5011; // "Landscape Wizard"
constexpr int kHelpTopic = 791;
constexpr int kSaveChangesStringId = 3502;
constexpr uint32_t kPictureId = 2122;
constexpr uint32_t kLawnId = 2124;
} // namespace LandscapeWizard

class LandscapeWelcomePage : public WizardPage
{
public:
    LandscapeWelcomePage();

protected:
    bool BuildControls() override;
};

// Two rows of seven lot sides.
class LotSizePage : public WizardPage
{
public:
    static constexpr int kCount = 7;
    static constexpr int kFirstWidthId = 4500;
    static constexpr int kFirstLengthId = 4507;
    static constexpr float kSmallTerrain = 2688.0f;
    static constexpr float kLargeTerrain = 5952.0f;

    LotSizePage();

    // A lot side in inches: feet × 12, or with "Metric" the whole multiple of 5 metres below it.
    static float LotSizeToUnits(int index, bool metric);
    static float LotSizeToUnits(int index);
    // The button's label ("50'", or "15m" with "Metric").
    static std::string Label(int index, bool metric);
    // The width and the length in inches.
    std::pair<float, float> GetLotSize();
    // The terrain the lot needs: the small one while both sides fit it.
    float GetTerrainSize();
    void SetIndices(int width, int length);
    int GetWidthIndex() const { return widthIndex; }
    int GetLengthIndex() const { return lengthIndex; }
    RadioButton* GetButton(int id) const;
    // Where a size button stands on the page.
    static QRect ButtonRect(int id);
    void SaveData() override;

protected:
    bool BuildControls() override;

private:
    int widthIndex = 1;
    int lengthIndex = 1;
    std::array<RadioButton*, 2 * kCount> buttons{};
};

class LandscapePondStylePage : public StylePage
{
public:
    static constexpr int kNoPondId = 4327;

    LandscapePondStylePage();
    // The pond style, or none when "Do not add a pond" is checked.
    std::optional<std::string> GetPondStyle();
    // The check box's click.
    void SetNoPond(bool on);
    bool IsNoPond() const { return noPond; }
    void SaveData() override;

protected:
    bool BuildControls() override;
    bool OnControlEvent(const ControlEvent& event) override;

private:
    bool noPond = false;
    std::string savedPondPath;
    Checkbox* noPondBox = nullptr;
};

class LandscapeHouseStylePage : public StylePage
{
public:
    LandscapeHouseStylePage();
};

class FenceStylePage : public StylePage
{
public:
    FenceStylePage();
};

// The lot's map: the terrain square with the icons of the pond, the house and the fence, which the user drags.
class LotMapCtrl : public QWidget
{
public:
    static constexpr QRgb kPondColor = 0x7FBBFF;
    static constexpr QRgb kHouseColor = 0xFFFFA0;
    static constexpr QRgb kDeckColor = 0xE1855D;
    static constexpr QRgb kFenceColor = 0x883612;

    // The extent of an icon's points around its position (inclusive).
    struct Bounds
    {
        int left = 0, top = 0, right = 0, bottom = 0;
        bool Contains(QPoint p) const { return p.x() >= left && p.x() <= right && p.y() >= top && p.y() <= bottom; }
    };
    struct Icon
    {
        std::vector<std::vector<QPoint>> polygons;
        std::vector<QRgb> colors;
        Bounds bounds;
        Vec3 center;
        QPoint pos;
        bool Empty() const { return polygons.empty(); }
    };

    explicit LotMapCtrl(LotPositionsPage* page);
    // Made hidden over rect (page coordinates) for a terrain of the size.
    bool Create(QWidget* parent, const QRect& rect, float terrainSize);

    float GetTerrainSize() const { return terrainSize; }
    // Takes a new terrain size: the icons are rebuilt at the new scale and keep their world positions.
    void Rescale(float size);
    // Pixel offset of a world offset, and back.
    QPoint WorldOffsetToPixels(const Vec3& offset) const;
    Vec3 ScreenToWorld(QPoint point) const;
    QPoint WorldToScreen(const Vec3& world) const;

    // Icons built from outlines (world points) with their colours; the icon keeps its position.
    void SetPondOutlines(const std::vector<Vec3List>& outlines);
    void SetHouseOutlines(const std::vector<Vec3List>& outlines, const std::vector<QRgb>& colors);
    void ClearPond();
    void LayOutFence(float width, float length);

    const Icon& Pond() const { return pond; }
    const Icon& House() const { return house; }
    const std::vector<QPoint>& FencePoints() const { return fencePoints; }
    const Bounds& FenceBounds() const { return fenceBounds; }
    QPoint FencePos() const { return fencePos; }
    void SetPositions(QPoint pondAt, QPoint houseAt, QPoint fenceAt);
    int GetDragMode() const { return dragMode; }

    std::string pondStylePath, houseStylePath, fenceStylePath;
    float lotWidth = 0.0f, lotLength = 0.0f;

    // The drags, as the mouse gives them (tests drive them the same way).
    void Press(QPoint p);
    void MoveTo(QPoint p);
    void Release();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void BuildIcon(Icon& icon, const std::vector<Vec3List>& outlines, const std::vector<QRgb>& colors);
    void Keep(QPoint& pos, const Bounds& bounds) const;
    int LineHeight() const;

    LotPositionsPage* page;
    float terrainSize = 2688.0f;
    Icon pond, house;
    std::vector<QPoint> fencePoints;
    Bounds fenceBounds;
    QPoint fencePos;
    int dragMode = 0;
    QPoint grabOffset, mousePos;
    QImage lawn;
    QBrush pattern;
};

class LotPositionsPage : public WizardPage
{
public:
    static constexpr int kPlaceholderId = 4223;
    static constexpr int kFrameId = 4227;
    static constexpr int kNoPondTitleId = 1408; // "Set House and Fence Position"
    static constexpr float kMaxFenceSide = 5808.0f;

    LotPositionsPage();
    bool InitPage() override;
    // Where the map stands on the page.
    static QRect MapRect();
    void OnSetActive() override;

    // The lot size limited for the fence (and to whole metres with "Metric").
    std::pair<float, float> GetFenceSize();
    static std::pair<float, float> FenceSizeOf(std::pair<float, float> lot, bool metric);
    Vec3 GetPondPosition() const;
    Vec3 GetHousePosition() const;
    Vec3 GetFencePosition() const;
    LotMapCtrl* GetMap() const { return map; }

private:
    void LoadPondIcon(const std::string& path);
    void LoadHouseIcon(const std::string& path);

    LotMapCtrl* map = nullptr;
    Groupbox* frame = nullptr;
};

class LandscapeCompletePage : public WizardPage
{
public:
    LandscapeCompletePage();
    bool OnWizardFinish() override;

    // The fence around the lot (corners of the fence size moved by fenceOffset) that stops 4 inches from the walls
    // of the house's outlines; none when every corner lies inside the house. Not in the scene.
    static Fence* BuildFence(const std::string& fenceStyle, const std::vector<Object*>& houseObjects,
                             const Vec3& fenceOffset, std::pair<float, float> fenceSize);
    // The fence's points alone (what BuildFence gives the fence); empty for none.
    static Vec3List FencePoints(const std::vector<Vec3List>& outlines, const Vec3& fenceOffset,
                                std::pair<float, float> fenceSize);

protected:
    bool BuildControls() override;
};

// The seven pages in their order, for the command and the tests.
struct LandscapeWizardPages
{
    LandscapeWelcomePage welcome;
    LotSizePage lotSize;
    LandscapePondStylePage pondStyle;
    LandscapeHouseStylePage houseStyle;
    FenceStylePage fenceStyle;
    LotPositionsPage positions;
    LandscapeCompletePage complete;
    void AddTo(WizardDlg& frame);
};
