#pragma once

#include <string>
#include <vector>

#include "catalog/wizards/StylePages.h"
#include "catalog/wizards/WizardDlg.h"

class Object;
class SceneObjectList;

// The House Wizard and the Pond Wizard: a welcome page, the style page and a completion page whose Finish pastes
// the style's objects into the middle of the terrain as one undoable "Paste", selected, with the Move tool current.
// The two differ only in the values of their Kind.
namespace StyleWizard {

struct Kind
{
    int captionId; // the wizard's title
    int helpTopic;
    int welcomeId, styleId, completeId; // page templates
    const char* welcomeTitle;
    const char* styleTitle;
    const char* completeTitle;
    const char* welcomeText;
    const char* completeText;
    uint32_t pictureId;
    StylePage::Kind styleKind;
    const char* defaultStyle;
    // The classes whose outlines place the group: the first, else the second.
    int firstClass() const;
    int secondClass() const;
    bool checkVersion;
};

const Kind& House();
const Kind& Pond();

// The style's objects pasted into the current landscape (the Finish of both wizards).
void PasteStyle(const Kind& kind, const std::string& path);

} // namespace StyleWizard

class StyleWelcomePage : public WizardPage
{
public:
    explicit StyleWelcomePage(const StyleWizard::Kind& kind);

protected:
    bool BuildControls() override;

private:
    const StyleWizard::Kind& kind;
};

class StyleCompletePage : public WizardPage
{
public:
    explicit StyleCompletePage(const StyleWizard::Kind& kind);
    bool OnWizardFinish() override;

protected:
    bool BuildControls() override;

private:
    const StyleWizard::Kind& kind;
};

// The page classes by their wizards' names.
class HouseWelcomePage : public StyleWelcomePage
{
public:
    HouseWelcomePage() : StyleWelcomePage(StyleWizard::House()) {}
};
class HouseStylePage : public StylePage
{
public:
    HouseStylePage();
};
class HouseCompletePage : public StyleCompletePage
{
public:
    HouseCompletePage() : StyleCompletePage(StyleWizard::House()) {}
};
class PondWelcomePage : public StyleWelcomePage
{
public:
    PondWelcomePage() : StyleWelcomePage(StyleWizard::Pond()) {}
};
class PondStylePage : public StylePage
{
public:
    PondStylePage();
};
class PondCompletePage : public StyleCompletePage
{
public:
    PondCompletePage() : StyleCompletePage(StyleWizard::Pond()) {}
};
