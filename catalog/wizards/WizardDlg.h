#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <QFont>
#include <QLabel>

#include "app/controls/SkinDialog.h"

class Button;
class Groupbox;
class QKeyEvent;
class WizardDlg;

// One step of a wizard: a child window of the frame, made the first time it is shown, that keeps its choices while
// the user goes back and forth. The frame asks it through the hooks below; a page names another page by its
// dialogId.
class WizardPage : public SkinDialog
{
public:
    // Control ids every page may hold: the title line, the picture's frame and the content's frame.
    static constexpr int kTitleId = 4216;
    static constexpr int kOuterFrameId = 4219;
    static constexpr int kInnerFrameId = 4218;
    // The picture of welcome and completion pages, left of the content.
    static constexpr int kPictureWidth = 164;
    static constexpr int kPictureHeight = 314;

    // title: the page's title line; captionId: the wizard's title (string id, 0: none); pictureId: the bitmap beside
    // the content (0: none, the content fills the page).
    WizardPage(const std::string& title, int captionId, uint32_t pictureId = 0);
    ~WizardPage() override;

    // Makes the page's window inside the frame (hidden); false when it cannot be made.
    bool CreatePage(WizardDlg* frame);
    bool IsCreated() const { return created; }
    bool IsActive() const { return active; }
    void SetActive(bool on) { active = on; }
    int GetDialogId() const { return dialogId; }
    void SetDialogId(int id) { dialogId = id; }
    WizardDlg* GetOwner() const { return owner; }

    // Called once right after the window is made: the title line takes the frame's title font. False: the page is
    // not shown.
    virtual bool InitPage();
    // Before another page is shown and before Finish; false keeps the page.
    virtual bool OnKillActive();
    // Every time the page is shown.
    virtual void OnSetActive();
    // On Cancel, for every made page; false keeps the wizard open.
    virtual bool QueryCancel();
    // -1 stays, 0 goes to the previous or next page of the list, another value to the page of that dialogId.
    virtual int OnWizardBack();
    virtual int OnWizardNext();
    // On Finish, for every made page in list order; false keeps the wizard open.
    virtual bool OnWizardFinish();
    // Reads the controls into the page's values.
    virtual void SaveData();

    QLabel* GetTitleLine() const { return titleLine; }
    void SetTitleText(const std::string& text);
    // The page's rectangle for its content (page coordinates): right of the picture when there is one.
    QRect ContentRect() const;

protected:
    // The page's own controls, made inside the page window (after the title line and frames).
    virtual bool BuildControls();
    // The frame's caption: the wizard's title.
    void SetCaption();
    void accept() override {}
    void reject() override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    bool created = false;
    bool active = false;
    int dialogId = 0;
    WizardDlg* owner = nullptr;
    std::string title;
    int captionId = 0;
    uint32_t pictureId = 0;
    QImage picture;
    QLabel* titleLine = nullptr;
    Groupbox* outerFrame = nullptr;
    Groupbox* innerFrame = nullptr;
};

// The frame every wizard runs in: one page shown at a time and the navigation buttons. The pages are the starter's;
// the frame only points at them. Finish ends the frame with kFinishId after every made page's finish hook agreed;
// Cancel asks the made pages, then (past the first page) the user.
class WizardDlg : public SkinDialog
{
public:
    static constexpr int kTemplateId = 2069;
    static constexpr int kFinishId = 4213;
    static constexpr int kNextId = 4214;
    static constexpr int kBackId = 4215;
    static constexpr int kCancelId = 2;
    static constexpr int kHelpId = 9;
    static constexpr int kConfirmCancelStringId = 3512; // "Are you sure you want to cancel the wizard?"
    static constexpr QRgb kTitleColor = 0x000080;
    // The page area and the frame, in pixels.
    static constexpr int kPageWidth = 495;
    static constexpr int kPageHeight = 334;

    WizardDlg(int templateId, QWidget* parent, int helpTopic);

    // Where a navigation button stands in the frame (client pixels).
    static QRect ButtonRect(int id);
    ~WizardDlg() override;

    void AddPage(WizardPage* page, int dialogId);
    WizardPage* GetPage(int index) const;
    WizardPage* FindPage(int dialogId) const;
    int GetActivePageIndex() const;
    int GetPageCount() const { return static_cast<int>(pages.size()); }
    void SetTitle(const std::string& text);
    void EnableBack(bool enable);
    // Asks 3512; Yes ends the wizard as cancelled and answers true.
    bool ConfirmCancel();
    int GetHelpTopic() const { return helpTopic; }
    const QFont& GetTitleFont() const { return titleFont; }

    // The buttons' actions, as their clicks run them.
    void OnNext();
    void OnBack();
    void OnFinish();
    void OnCancel();
    void OnHelp();

    Button* GetButton(int id) const;
    // Runs the frame modally (the pages made and the first shown); the result is kFinishId or 0 when cancelled.
    int RunModal();
    // Shows the first page and sets the buttons, as the frame's start does (tests drive the frame without exec).
    void Start();

protected:
    bool OnControlEvent(const ControlEvent& event) override;
    void accept() override {}
    void reject() override { OnCancel(); }
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    bool Activate(WizardPage* page);
    void ShowFinish(bool finish);

    std::vector<WizardPage*> pages;
    QFont titleFont;
    int helpTopic = 0;
    bool started = false;
    Button* finishButton = nullptr;
    Button* backButton = nullptr;
    Button* nextButton = nullptr;
    Button* cancelButton = nullptr;
    Button* helpButton = nullptr;
};
