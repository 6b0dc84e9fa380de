#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include <QRect>

#include "app/controls/SkinDialog.h"

class ArtCategories;
class ArtThumbnails;
class Button;
class PlantInfoView;
class QKeyEvent;
class QResizeEvent;
class Splitter;
class StaticText;
struct PlantSearch;
struct ResourceItem;

// "Choose artwork": the modal chooser of one catalog file of a kind (pictures 0, models 3, style files 9) from a
// list of catalog folders and the "imported" folders beneath them. Categories on the left narrow the list (plants
// also by a search), a grid of previews fills in while the user looks, and a pane under it describes the chosen
// item. OK gives the chosen item's data-relative path (GetCurrentItem); Cancel leaves the caller's value alone.
//
// The folders, the items and the plant mode are fixed when the chooser is made; the last category chosen for a
// class and the height of the information pane are kept for the run, for every chooser. The window keeps its
// placement in the program setting "ArtBrowser"; one that is not a placement or lies off every screen is ignored
// and the chooser opens centred on its parent.
class ArtBrowser : public SkinDialog
{
public:
    static constexpr int kInfoId = 4036;
    static constexpr int kPathId = 4037;
    static constexpr int kSplitterId = 100;
    // The smallest client the layout takes (170 x 170 dialog units), the information pane's limits, the smallest
    // window.
    static constexpr int kMinClientWidth = 255;
    static constexpr int kMinClientHeight = 276;
    static constexpr int kMaxInfoHeight = 138;
    static constexpr int kMinInfoHeight = 13;
    static constexpr int kMinTrackWidth = 650;
    static constexpr int kMinTrackHeight = 550;
    static constexpr const char* kPlacementKey = "ArtBrowser";
    // The category names the chooser itself gives.
    static constexpr const char* kAll = "All";
    static constexpr const char* kSearch = "Search";
    static constexpr const char* kImported = "Imported";

    // Where the children stand in a client of a size (the layout's rule).
    struct Layout
    {
        QRect ok;
        QRect cancel;
        QRect path;
        QRect categories;
        QRect info;
        QRect splitter;
        QRect grid;
        QPoint splitterLower;
        QPoint splitterUpper;
    };

    // kind: FileKindOfPath's number of the files shown; currentItem: the item chosen so far (or empty); folders:
    // the catalog folders (only each entry's folder counts; empty entries are skipped); title: the category pane's
    // heading; classId: the class the choice is for (its last category is remembered).
    ArtBrowser(QWidget* parent, int kind, const std::string& currentItem, const std::vector<std::string>& folders,
               const std::string& title, int32_t classId);
    ~ArtBrowser() override;

    // The entries of a chooser row's folder list ("data\plant\,data\tree\").
    static std::vector<std::string> SplitFolders(const std::string& list);
    // The rule of the layout for a client size and the information pane's height.
    static Layout LayoutFor(QSize client, int infoHeight);
    // The run's remembered state back to the start (the tests' own runs).
    static void ResetRunState();
    static int GetInfoPaneHeight();
    // The category remembered for the class, or empty.
    static std::string RememberedCategory(int32_t classId);

    int GetKind() const { return kind; }
    int32_t GetClassId() const { return classId; }
    const std::string& GetTitle() const { return title; }
    const std::vector<std::string>& GetFolders() const { return folders; }
    const std::vector<std::string>& GetItems() const { return items; }
    bool IsPlantMode() const { return plantMode; }
    const std::string& GetCategory() const { return category; }
    const std::string& GetCurrentItem() const { return currentItem; }

    // The item becomes the chosen one: the information pane, the path line and OK follow.
    void SelectItem(const std::string& path);
    // Another category: the grid is filled again and the choice remembered for the class. Choosing the category
    // that is already chosen does nothing, except "Search", which searches again.
    void SetCategory(const std::string& name);
    // The items the category lets through, in the items' order.
    void GetFilteredItems(std::vector<std::string>& out) const;
    bool MatchesFilter(const std::string& path) const;
    // The resource information record of an item of the chooser's kind, or null.
    const ResourceItem* FindRecord(const std::string& path) const;
    // Ends the chooser with OK when an item is chosen; otherwise nothing.
    void OnOK();

    // Whether a record passes the plant search.
    static bool PlantSearchMatches(const ResourceItem& record, const PlantSearch& search);

    ArtThumbnails* GetThumbnails() const { return thumbnails; }
    ArtCategories* GetCategories() const { return categories; }
    PlantInfoView* GetInfo() const { return info; }
    Splitter* GetSplitter() const { return splitter; }
    StaticText* GetPathText() const { return pathText; }
    QWidget* GetOkButton() const;

    // The children placed for the current client size.
    void DoLayout();

    void done(int result) override;

protected:
    bool OnControlEvent(const ControlEvent& event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void BuildFolders(const std::vector<std::string>& given);
    void BuildItems();
    void ChooseInitialCategory(const std::string& chosen);
    void RestorePlacement();
    void SavePlacement();
    void OnSplitterMoved(int top);
    // The records of one folder of the chooser's kind by title (lower case), built on first use.
    const std::unordered_map<std::string, const ResourceItem*>& RecordsOf(const std::string& folderKey) const;

    int kind;
    int32_t classId;
    std::string title;
    std::string currentItem;
    std::vector<std::string> folders;
    std::vector<std::string> items;
    bool plantMode = false;
    std::string category = kAll;
    bool placementSaved = false;

    mutable std::unordered_map<std::string, std::unordered_map<std::string, const ResourceItem*>> records;

    ArtThumbnails* thumbnails = nullptr;
    ArtCategories* categories = nullptr;
    Splitter* splitter = nullptr;
    PlantInfoView* info = nullptr;
    StaticText* pathText = nullptr;
    Button* okButton = nullptr;
    Button* cancelButton = nullptr;
};

// Whether a path names the folder somewhere in it ("\imported\"), case ignored, whichever separators either uses.
bool PathHoldsFolder(const std::string& path, const std::string& folder);
