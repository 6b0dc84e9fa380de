#pragma once

#include <string>
#include <vector>

#include "app/controls/SkinDialog.h"
#include "objects/plants/models/CustomMaterialList.h"

class ColorSwatch;
class Model;
class QKeyEvent;
class QListWidget;
class TextureImage;

// "Edit materials": the parts of a placed model, each shown in a flat colour or a texture of the catalog's texture
// folders. The dialog edits its own copy of the list (GetMaterials after OK); the model only names the parts and is
// held for the dialog's life. Without materials it shows "(No materials found)" and only Cancel works.
class CustomMaterialDlg : public SkinDialog
{
public:
    static constexpr int kListId = 4064;
    static constexpr int kSolidColorId = 4066;
    static constexpr int kTextureId = 4067;
    static constexpr int kTexturePathId = 4068;
    static constexpr int kColorId = 106;
    static constexpr int kPictureId = 4069;
    static constexpr int kHelpId = 9;
    static constexpr int kHelpTopic = 804;
    // The chooser's title for textures.
    static constexpr const char* kChooserTitle = "Custom Materials";

    // The folders offered for textures, in order.
    static const std::vector<std::string>& MaterialTextureFolders();

    // The dialog's owner is the main frame (parent when given).
    CustomMaterialDlg(const CustomMaterialList& list, Model* model, QWidget* parent = nullptr);
    ~CustomMaterialDlg() override;

    const CustomMaterialList& GetMaterials() const { return materials; }
    int GetSelection() const { return selection; }
    int GetUseTexture() const { return useTexture; }
    QListWidget* GetList() const { return list; }
    ColorSwatch* GetSwatch() const { return swatch; }
    TextureImage* GetPicture() const { return picture; }
    QWidget* Control(int id) const;

    // The entry of record i: the part's name (the model's title for a part without one), with "(n)" after it for a
    // mesh after the part's first, or "part not found".
    std::string EntryText(int index) const;
    // The controls show the selected record.
    void UpdateControls();
    // The colour dialog over the selected record's colour; its choice makes the record an opaque flat colour.
    void ChooseColor();
    // The chooser over the selected record's texture; its choice makes the record textured.
    void ChooseTexture();
    // A click of "Solid color" (true) or "Texture".
    void UseColor(bool color);

protected:
    bool OnControlEvent(const ControlEvent& event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    CustomMaterial* Selected();

    CustomMaterialList materials;
    Model* model = nullptr;
    int selection = -1;
    int useTexture = 0;
    QListWidget* list = nullptr;
    ColorSwatch* swatch = nullptr;
    TextureImage* picture = nullptr;
};
