/*
 * Lets the user pick a style file by clicking a picture on a wizard page, and holds the
 * ask-and-load steps for pages that pick an image file. The style page builds one of three
 * pictures by its kind; they differ in the folders, title string and class id handed to the
 * artwork chooser. The chosen path lives in the picture itself, so the page reads its answer from
 * there. The file steps stand apart from this and reach their dialog, loading and messages through
 * virtual hooks.
 */
#include "catalog/wizards/StylePages.h"

#include <QMouseEvent>

#include "app/base/App.h"
#include "app/controls/StaticText.h"
#include "core/base/ClassTable.h"
#include "core/text/PathUtils.h"
#include "core/text/StringResource.h"
#include "engine/preview/PreviewCache.h"
#include "ui/panels/ValueGroups.h"

// ---- Pictures

StylePicture::StylePicture(std::vector<std::string> styleFolders, int title, int styleClass, QWidget* parent)
    : Thumbnail(kLarge, parent), folders(std::move(styleFolders)), titleId(title), classId(styleClass)
{
}

std::unique_ptr<PreviewRef> StylePicture::GetPictureRef(const std::string& item)
{
    return App::GetStylePreview(item);
}

bool StylePicture::Choose(QWidget* owner)
{
    // The chooser works on a copy of the path, so a cancelled choice leaves the shown style as it
    // was.
    std::string item = GetPath();
    if (!PanelDialogs::Get().ChooseArtwork(owner, FileKindStyle, folders, StringResourceFirstLine(titleId),
                                           static_cast<uint32_t>(classId), item))
        return false;
    SetPath(item);
    return true;
}

HouseStylePicture::HouseStylePicture(QWidget* parent)
    : StylePicture({"data\\building\\style\\", "data\\building\\style\\demo\\"}, kTitleId, ClassIds::Building, parent)
{
}

PondStylePicture::PondStylePicture(QWidget* parent) : StylePicture({"data\\pond\\"}, kTitleId, ClassIds::Pond, parent)
{
}

FenceStylePicture::FenceStylePicture(QWidget* parent)
    : StylePicture({"data\\deck_fence\\fence_style\\"}, kTitleId, ClassIds::Fence, parent)
{
}

// ---- Style page

StylePage::StylePage(const std::string& titleText, int caption, Kind styleKind, std::string style)
    : WizardPage(titleText, caption), kind(styleKind), defaultStyle(std::move(style))
{
}

QRect StylePage::PictureArea()
{
    // Under the title line, at the left of the page's content.
    return QRect(7 + 20, 7 + 60, 138, 138);
}

QRect StylePage::PictureRect() const
{
    return PictureArea();
}

bool StylePage::BuildControls()
{
    switch (kind) {
    case Kind::House:
        picture = new HouseStylePicture(this);
        break;
    case Kind::Pond:
        picture = new PondStylePicture(this);
        break;
    case Kind::Fence:
        picture = new FenceStylePicture(this);
        break;
    }
    if (!picture->Create(this, PictureRect(), kPlaceholderId))
        return false;
    picture->SetPath(defaultStyle);
    const QRect content = ContentRect();
    // The hint fills the space right of the picture. QRect::right() is left + width - 1, here 27 +
    // 138 - 1 = 164, so the text starts at 180; with a content right edge of 487 it is 487 - 164 -
    // 24 = 299 wide.
    auto* text = new StaticText(true, this);
    text->Create(
        this, QRect(PictureRect().right() + 16, PictureRect().top(), content.right() - PictureRect().right() - 24, 60),
        0, QStringLiteral("Click the picture to choose another style."));
    text->setWordWrap(true);
    SaveData();
    return true;
}

std::string StylePage::GetStylePath() const
{
    // Before BuildControls has run there is no picture, and the default style is the answer.
    return picture ? picture->GetPath() : defaultStyle;
}

void StylePage::ChooseStyle()
{
    if (picture && picture->isEnabled())
        picture->Choose(this);
}

void StylePage::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && picture && picture->geometry().contains(event->position().toPoint())) {
        ChooseStyle();
        return;
    }
    WizardPage::mousePressEvent(event);
}

// ---- File pages

bool FilePageSteps::AskUntilChosen()
{
    // A file chosen earlier skips the loop. Declining to cancel, or a file that fails to load,
    // asks again.
    while (chosen.empty()) {
        std::string path;
        if (!RunFileDialog(path)) {
            if (ConfirmCancel())
                return false;
            continue;
        }
        if (LoadFile(path)) {
            chosen = path;
            break;
        }
        ShowFormatError(path);
    }
    return true;
}

bool FilePageSteps::AskOnce()
{
    std::string path;
    if (!RunFileDialog(path))
        return false;
    if (!LoadFile(path)) {
        ShowFormatError(path);
        // The failed load may have touched the page's picture, so the previous file is loaded
        // again; chosen still names it.
        if (!chosen.empty())
            LoadFile(chosen);
        return false;
    }
    chosen = path;
    return true;
}
