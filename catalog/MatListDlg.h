#pragma once

#include <memory>
#include <string>
#include <vector>

#include <QRect>

#include "app/controls/SkinDialog.h"
#include "app/document/PriceList.h"

class MatListWin;
class QPrinter;
class Scene;

// The project material list: the landscape's material list in a list window where descriptions and unit prices
// are edited in place, with buttons to save and load price lists, print the list and export it for a spreadsheet.
// OK makes the shown descriptions and prices part of the landscape's price list; Cancel puts back the price list of
// the moment the dialog opened (a price list loaded meanwhile included).
class MatListDlg : public SkinDialog
{
public:
    // The buttons' ids.
    static constexpr int kOkId = 1;
    static constexpr int kCancelId = 2;
    static constexpr int kSavePriceListId = 5;
    static constexpr int kLoadPriceListId = 6;
    static constexpr int kPrintId = 7;
    static constexpr int kExportId = 8;
    static constexpr int kHelpId = 9;
    static constexpr int kHelpTopic = 806;
    // Where the dialog's placement is kept (section "Settings").
    static constexpr const char* kPlacementKey = "MatListDlg";
    // The smallest size the window may be given, and the client size under which the layout no longer shrinks.
    static constexpr int kMinTrackWidth = 600;
    static constexpr int kMinTrackHeight = 400;

    // Takes a copy of the scene's price list and builds its material list.
    MatListDlg(QWidget* parent, Scene& scene);
    ~MatListDlg() override;

    // Where the buttons (in the order OK, Cancel, Help, Export..., Print..., Save Price List..., Load Price List...)
    // and the list window lie for a client size.
    struct Placement
    {
        std::vector<QRect> buttons;
        QRect list;
    };
    static Placement LayoutFor(const QSize& client);

    MatListWin* ListWindow() const { return listWindow; }
    PriceList& MaterialList() { return materialList; }

    // The buttons' work (each button only calls its operation).
    void OnOK();
    void OnCancel();
    void OnHelp();
    void OnLoadPriceList();
    void OnSavePriceList();
    void OnPrint();
    void OnExport();
    // Prints the list on the printer; a job that fails is told ("The page could not be printed."). False then.
    bool PrintTo(QPrinter& printer);

    void reject() override;

protected:
    bool OnControlEvent(const ControlEvent& event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void done(int result) override;

private:
    void Layout();
    void RestorePlacement();
    void SavePlacement();

    Scene& scene;
    PriceList savedPriceList;
    PriceList materialList;
    MatListWin* listWindow = nullptr;
    bool placementSaved = false;
};
