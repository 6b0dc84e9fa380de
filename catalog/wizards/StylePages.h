#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/controls/Thumbnail.h"
#include "catalog/wizards/WizardDlg.h"

class QMouseEvent;

// The picture of a style file on a wizard page: the style's preview (the default preview when the style has none),
// and a click that opens the artwork chooser on the style folders of its kind.
class StylePicture : public Thumbnail
{
public:
    StylePicture(std::vector<std::string> folders, int titleId, int classId, QWidget* parent = nullptr);

    // The chosen style (empty: none, no picture).
    const std::string& GetPath() const { return GetName(); }
    void SetPath(const std::string& path) { SetPicture(path); }
    // The chooser over the style folders with the current path; true when the user chose one (now shown).
    bool Choose(QWidget* owner);

    const std::vector<std::string>& GetFolders() const { return folders; }
    int GetTitleId() const { return titleId; }
    int GetClassId() const { return classId; }

protected:
    std::unique_ptr<PreviewRef> GetPictureRef(const std::string& name) override;

private:
    std::vector<std::string> folders;
    int titleId;
    int classId;
};

class HouseStylePicture : public StylePicture
{
public:
    static constexpr int kTitleId = 1523; // "House Styles"
    explicit HouseStylePicture(QWidget* parent = nullptr);
};

class PondStylePicture : public StylePicture
{
public:
    static constexpr int kTitleId = 1522; // "Pond Styles"
    explicit PondStylePicture(QWidget* parent = nullptr);
};

class FenceStylePicture : public StylePicture
{
public:
    static constexpr int kTitleId = 1524; // "Fence Styles"
    explicit FenceStylePicture(QWidget* parent = nullptr);
};

// The default style files of the wizards.
namespace WizardStyles {
inline constexpr const char* kPond = "data\\pond\\Pond Style1.sty";
inline constexpr const char* kHouse = "data\\building\\style\\demo\\demo house style.sty";
inline constexpr const char* kFence = "data\\deck_fence\\fence_style\\fence style4.sty";
} // namespace WizardStyles

// A page that chooses a style file: its picture stands where the page's placeholder (4222) would, showing the
// default style at first; a click on it runs the chooser.
class StylePage : public WizardPage
{
public:
    static constexpr int kPlaceholderId = 4222;
    enum class Kind
    {
        House,
        Pond,
        Fence
    };

    StylePage(const std::string& title, int captionId, Kind kind, std::string defaultStyle);

    // The style the picture shows.
    std::string GetStylePath() const;
    StylePicture* GetPicture() const { return picture; }
    // The picture's click: the chooser, then the new choice shown.
    virtual void ChooseStyle();
    // Where the picture stands on the page.
    static QRect PictureArea();

protected:
    bool BuildControls() override;
    void mousePressEvent(QMouseEvent* event) override;
    // Where the picture stands (page coordinates).
    QRect PictureRect() const;

    StylePicture* picture = nullptr;

private:
    Kind kind;
    std::string defaultStyle;
    std::string hint;
};

// The steps a page that chooses an image file shares: the first showing asks for a file until one loads or the
// user gives up the wizard; later clicks ask once and keep the old choice on failure.
class FilePageSteps
{
public:
    virtual ~FilePageSteps() = default;

    // The first showing's loop: true with a file chosen (or one chosen before), false when the wizard was cancelled.
    bool AskUntilChosen();
    // A click on the picture: one question; true when the choice changed.
    bool AskOnce();
    const std::string& GetChosen() const { return chosen; }

protected:
    // The file dialog: false when the user cancelled it.
    virtual bool RunFileDialog(std::string& path) = 0;
    // Loads the file into the page's picture; false when it is no picture of the wizard's formats.
    virtual bool LoadFile(const std::string& path) = 0;
    // The wizard's format message with the file name.
    virtual void ShowFormatError(const std::string& path) = 0;
    // The wizard's ConfirmCancel: true when the wizard ends.
    virtual bool ConfirmCancel() = 0;

private:
    std::string chosen;
};
