#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <QWidget>

#include "app/controls/Button.h"
#include "app/controls/Edit.h"
#include "app/controls/RadioButton.h"
#include "app/controls/Slider.h"
#include "app/controls/Thumbnail.h"
#include "app/controls/Toggle.h"
#include "core/text/Units.h"
#include "platform/seam/Seam.h"
#include "ui/panels/UIElement.h"

class CameraView;
class Checkbox;
class ColorSwatch;
class CustomMaterialList;
class Groupbox;
class Object;
class QComboBox;
class StaticText;
struct Prop;

// The value group windows of the panel, one class per property type 2 to 16. Each is a child window of its
// section (or the one control it consists of) at the placement's left and top; the section moves it to its row.
// The panel pushes values into them silently (SetValue with notify false); a user change goes through the group's
// own SetValue with notify set, which reports it up to the panel.

// What most groups are: a plain child window of the section holding a label and their controls.
class UIGroupWindow : public QWidget, public UIElement
{
public:
    // The label's width at the group's left, and the most a long caption widens it to.
    static constexpr int kLabelWidth = 86;
    static constexpr int kLabelMaxWidth = 130;

    UIGroupWindow(UIElement* parentElement, int id, const QRect& placement, int height);

    QWidget* GetWnd() override { return this; }
    void Enable(bool enable) override;
    bool IsEnabled() override;

    StaticText* GetLabel() const { return label; }

protected:
    // The label at (0, 0)-(86, height) with the text, wider (up to kLabelMaxWidth) when the text needs it.
    void MakeLabel(const std::string& caption, int height = 16);
    // Where the controls after the label start: the label's right edge (86 without a label).
    int ControlsLeft() const;

    StaticText* label = nullptr;
};

// Type 2: read-only text with an optional label; "(italic)" as the label shows the text in italics without one.
class UIStaticGroup : public UIGroupWindow
{
public:
    UIStaticGroup(UIElement* parentElement, int id, const QRect& placement, const std::string& value,
                  const std::string& caption);
    void SetValue(const std::string& value, bool final, bool notify) override;
    void Enable(bool enable) override;
    StaticText* GetText() const { return shown; }

private:
    StaticText* shown = nullptr;
};

// The one-line edit of the string group: commits on losing the focus and on Enter or Tab.
class UIStringEdit : public Edit, public UIElement
{
public:
    UIStringEdit(UIElement* parentElement, const QRect& rect, const std::string& value);
    QWidget* GetWnd() override { return this; }
    void Enable(bool enable) override { setEnabled(enable); }
    bool IsEnabled() override { return isEnabled(); }
    std::string GetValue() override;
    // The edit's text shown; the base report (only texts that are not empty).
    void SetValue(const std::string& value, bool final, bool notify) override;
    void Commit();

protected:
    bool event(QEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
};

// Type 3: a one-line text.
class UIStringGroup : public UIGroupWindow
{
public:
    static constexpr int kHeight = 26;
    UIStringGroup(UIElement* parentElement, int id, const QRect& placement, const std::string& value,
                  const std::string& caption);
    void SetValue(const std::string& value, bool final, bool notify) override;
    void OnControl(int id, const std::string& value, bool final) override;
    void Enable(bool enable) override;
    UIStringEdit* GetEdit() const { return edit; }

private:
    UIStringEdit* edit = nullptr;
};

// The number edit of the number group: shows the value formatted in its unit, reports "%f" of it, commits a typed
// text parsed in its unit and limited to the range, and moves the focus on with Enter and Tab.
class UIFloatEdit : public Edit, public UIElement
{
public:
    UIFloatEdit(UIElement* parentElement, const QRect& rect, const std::string& value, float minimum, float maximum,
                int decimals, UnitKind unitKind);
    QWidget* GetWnd() override { return this; }
    void Enable(bool enable) override { setEnabled(enable); }
    bool IsEnabled() override { return isEnabled(); }
    bool CanFocus() const override { return true; }
    void SetFocus() override;
    // "%f" of the value; empty while the edit shows nothing.
    std::string GetValue() override;
    void SetValue(const std::string& value, bool final, bool notify) override;
    // A typed text that differs from the shown one: parsed, limited, reported as final.
    void Commit();

    float GetNumber() const { return number; }
    const std::string& GetShownText() const { return shownText; }

protected:
    bool event(QEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    float Limit(float value) const;

    UnitKind unitKind;
    std::string shownText;
    float number = 0.0f;
    float minimum;
    float maximum;
    int decimals;
};

// The number group's slider: positions 0 to 100 over the slider range, not clamped, so a value outside the range
// gives a position outside 0 to 100.
class UIFloatSlider : public Slider, public UIElement
{
public:
    UIFloatSlider(UIElement* parentElement, const QRect& rect, UIFloatEdit* edit, float sliderMin, float sliderMax);
    QWidget* GetWnd() override { return this; }
    void Enable(bool enable) override { setEnabled(enable); }
    bool IsEnabled() override { return isEnabled(); }
    void SetValue(const std::string& value, bool final, bool notify) override;

    float GetScale() const { return scale; }
    float GetOffset() const { return offset; }
    // What a move of the user does (OnSliderMoved): public for the tests and the benchmarks.
    void MoveTo(int32_t to, bool isDragging) { OnSliderMoved(to, isDragging); }

protected:
    void OnSliderMoved(int32_t position, bool dragging) override;

private:
    UIFloatEdit* edit;
    float scale = 1.0f;
    float offset = 0.0f;
};

// Type 4: a number with a slider and an edit in its unit.
class UIFloatGroup : public UIGroupWindow
{
public:
    static constexpr int kHeight = 18;
    UIFloatGroup(UIElement* parentElement, int id, const QRect& placement, const Prop& prop);
    void SetValue(const std::string& value, bool final, bool notify) override;
    void OnControl(int id, const std::string& value, bool final) override;
    void Enable(bool enable) override;
    UIFloatEdit* GetEdit() const { return edit; }
    UIFloatSlider* GetSlider() const { return slider; }

private:
    UIFloatEdit* edit = nullptr;
    UIFloatSlider* slider = nullptr;
};

// Types 5, 6 and 7: a catalog item's preview picture (a picture's, a model's or a house style's). A click on it opens
// the artwork chooser over the catalog folders of the record (its label, a comma-separated list) with the record's
// chooser title (extra) and class (flags); the item chosen there is reported as a final change, and Cancel changes
// nothing.
class UIPictureGroup : public UIGroupWindow
{
public:
    UIPictureGroup(UIElement* parentElement, int id, const QRect& placement, const Prop& prop);
    void SetValue(const std::string& value, bool final, bool notify) override;
    void Enable(bool enable) override;
    bool IsEnabled() override;
    Thumbnail* GetThumbnail() const { return thumbnail; }
    // The file kind the group chooses: pictures (0) for textures, models (3), style files (9).
    int GetKind() const;
    const std::vector<std::string>& GetFolders() const { return folders; }
    const std::string& GetChooserTitle() const { return chooserTitle; }
    uint32_t GetChooserClass() const { return chooserClass; }
    // The chooser over the group's item; its choice becomes the group's value.
    void Choose();

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    uint32_t type;
    Thumbnail* thumbnail = nullptr;
    std::vector<std::string> folders;
    std::string chooserTitle;
    uint32_t chooserClass = 0;
};

class UITextureGroup : public UIPictureGroup
{
public:
    using UIPictureGroup::UIPictureGroup;
};
class UIModelGroup : public UIPictureGroup
{
public:
    using UIPictureGroup::UIPictureGroup;
};
class UIStyleGroup : public UIPictureGroup
{
public:
    using UIPictureGroup::UIPictureGroup;
};

// Type 8: a push button; its click reaches the panel as a button press. It is 83 pixels wide, or as wide as its
// caption needs.
class UIButtonGroup : public Button, public UIElement
{
public:
    static constexpr int kWidth = 83;
    UIButtonGroup(UIElement* parentElement, int id, const QRect& placement, const std::string& caption,
                  bool rightColumn);
    QWidget* GetWnd() override { return this; }
    void Enable(bool enable) override { setEnabled(enable); }
    bool IsEnabled() override { return isEnabled(); }
    void SetValue(const std::string& value, bool final, bool notify) override;
    int GetRowOffset() const override { return rightColumn ? -29 : 0; }

private:
    void FitCaption();

    bool rightColumn;
};

// Type 9: a two-state button; its click reaches the panel as a button press.
class UIToggleGroup : public Toggle, public UIElement
{
public:
    UIToggleGroup(UIElement* parentElement, int id, const QRect& placement, const std::string& caption);
    QWidget* GetWnd() override { return this; }
    void Enable(bool enable) override { setEnabled(enable); }
    bool IsEnabled() override { return isEnabled(); }
    void SetValue(const std::string& value, bool final, bool notify) override;
    // -1 disabled, 0 enabled and released, 1 enabled and pressed.
    void SetState(int state);
    int GetState() const { return state; }

private:
    int state = 0;
};

// Type 10: a check box; the empty value shows it mixed.
class UICheckbox : public UIGroupWindow
{
public:
    UICheckbox(UIElement* parentElement, int id, const QRect& placement, const std::string& value,
               const std::string& caption);
    void SetValue(const std::string& value, bool final, bool notify) override;
    void Enable(bool enable) override;
    bool IsEnabled() override;
    Checkbox* GetBox() const { return box; }
    // The click after the box changed its state.
    void OnClicked();

protected:
    bool event(QEvent* event) override;

private:
    Checkbox* box = nullptr;
};

// Type 15: a radio button that only changes when clicked (turning the others of a group off is a panel's task).
class UIRadio : public RadioButton, public UIElement
{
public:
    UIRadio(UIElement* parentElement, int id, const QRect& placement, const std::string& value,
            const std::string& caption);
    QWidget* GetWnd() override { return this; }
    void Enable(bool enable) override { setEnabled(enable); }
    bool IsEnabled() override { return isEnabled(); }
    void SetValue(const std::string& value, bool final, bool notify) override;

protected:
    void OnClick() override;
};

// Type 11: a drop-down list of the options; the value is the chosen index.
class UIListboxGroup : public UIGroupWindow
{
public:
    static constexpr int kHeight = 21;
    UIListboxGroup(UIElement* parentElement, int id, const QRect& placement, const std::string& value,
                   const std::string& caption, const std::vector<std::string>& options);
    void SetOptions(const std::vector<std::string>& options);
    void SetValue(const std::string& value, bool final, bool notify) override;
    int GetSelection() const { return selection; }
    QComboBox* GetList() const { return list; }
    // The user chose the index.
    void Choose(int index);

private:
    void ShowSelection();

    QComboBox* list = nullptr;
    int selection = -1;
    bool showing = false;
};

// Type 12: a colour swatch; a click opens the colour dialog, whose choice is reported opaque.
class UIColorGroup : public UIGroupWindow
{
public:
    static constexpr int kHeight = 30;
    UIColorGroup(UIElement* parentElement, int id, const QRect& placement, const std::string& value,
                 const std::string& caption);
    void SetValue(const std::string& value, bool final, bool notify) override;
    ColorSwatch* GetSwatch() const { return swatch; }
    // The colour dialog over the swatch's colour; OK reports the choice.
    void Choose();

protected:
    bool event(QEvent* event) override;

private:
    ColorSwatch* swatch = nullptr;
};

// Type 13: the landscape seen from a viewpoint (five numbers x, y, z, yaw, pitch, the angles in radians) through a
// camera view under the label; it never reports.
class UICameraGroup : public UIGroupWindow
{
public:
    static constexpr int kWidth = 214;
    static constexpr int kHeight = 177;
    UICameraGroup(UIElement* parentElement, int id, const QRect& placement);
    void SetValue(const std::string& value, bool final, bool notify) override;
    // The camera view and the label.
    void Enable(bool enable) override;
    // The camera view's state.
    bool IsEnabled() override;
    bool HasViewpoint() const { return hasViewpoint; }
    const float* GetViewpoint() const { return viewpoint; }
    CameraView* GetView() const { return view; }

private:
    CameraView* view = nullptr;
    bool hasViewpoint = false;
    float viewpoint[5] = {};
};

// Type 14: a multi-line text shown as its first line, edited in the text dialog.
class UITextGroup : public UIGroupWindow
{
public:
    static constexpr int kHeight = 24;
    static constexpr size_t kPreviewLength = 299;
    UITextGroup(UIElement* parentElement, int id, const QRect& placement, const std::string& value);
    // Stores the whole text and shows its preview (SetPreview).
    void SetValue(const std::string& value, bool final, bool notify) override;
    void Enable(bool enable) override;
    bool IsEnabled() override;
    const std::string& GetText() const { return whole; }
    QString GetPreview() const;
    // The text dialog over the stored text; OK reports the edited text.
    void EditText();
    // The preview of a text: its first 299 characters, cut at the first line feed with "..." in its place.
    static std::string PreviewOf(const std::string& text);

protected:
    bool event(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    std::string whole;
    StaticText* preview = nullptr;
    ::Button* button = nullptr;
};

// Type 16: two lines of information in a frame, split from the value at its commas; it never reports.
class UIInfoGroup : public UIGroupWindow
{
public:
    static constexpr int kHeight = 42;
    UIInfoGroup(UIElement* parentElement, int id, const QRect& placement, const std::string& value);
    void SetValue(const std::string& value, bool final, bool notify) override;
    void Enable(bool enable) override;
    StaticText* GetLine(int index) const { return index == 0 ? first : second; }

private:
    Groupbox* frame = nullptr;
    StaticText* first = nullptr;
    StaticText* second = nullptr;
};

// The dialogs the groups and the panels open, answered by the real ones; the tests install their own answers. The
// artwork chooser and the materials dialog are the catalogue's, which installs them (InstallCatalogClasses); until
// then they choose and change nothing.
class PanelDialogs : public Seam<PanelDialogs>
{
public:
    // The colour dialog over color (0xAARRGGBB); true with the chosen colour (its alpha untouched) on OK.
    virtual bool PickColor(QWidget* owner, uint32_t& color);
    // The text dialog over text; true with the edited text on OK.
    virtual bool EditText(QWidget* owner, std::string& text);
    // The artwork chooser over item for files of the kind (0 pictures, 3 models, 9 style files) in the catalog
    // folders, with its title and the class the choice is for; true with the chosen item (data-relative) on OK.
    virtual bool ChooseArtwork(QWidget* owner, int kind, const std::vector<std::string>& folders,
                               const std::string& title, uint32_t classId, std::string& item);
    // The materials dialog over the objects' merged materials (the first object a placed model); OK gives every
    // object the edited list as one undo step: true, with list the edited materials.
    virtual bool EditCustomMaterials(const std::vector<Object*>& objects, CustomMaterialList& list);
    // The materials dialog is there to run: until the catalogue installs it, "Edit materials..." stays greyed.
    virtual bool HasCustomMaterialsDialog() const;
};

extern template class Seam<PanelDialogs>;
