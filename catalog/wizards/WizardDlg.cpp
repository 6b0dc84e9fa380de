/*
 * Runs a wizard as one fixed-size frame with navigation buttons and a list of pages, of which one
 * is shown at a time. A page's window is made when it is first activated and then kept, so its
 * controls hold their values while the user moves about. Button events become Next, Back, Finish
 * or Cancel steps, which first ask the pages' hooks and change the buttons or close the frame when
 * those agree. Which page is current is recorded in the pages' own active flags, not in the frame.
 */
#include "catalog/wizards/WizardDlg.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>

#include "app/base/App.h"
#include "app/controls/Bitmap.h"
#include "app/controls/Button.h"
#include "app/controls/ControlEvent.h"
#include "app/controls/Groupbox.h"
#include "app/dialogs/DialogUnits.h"
#include "app/document/SceneShell.h"
#include "core/text/StringResource.h"

namespace {

// Where the picture of a welcome or completion page stands, and the margin around the content.
constexpr int kMargin = 7;
constexpr int kTitleHeight = 30;

// Key_Return is the main key and Key_Enter the one on the keypad; both have to be caught.
bool IsEnterKey(const QKeyEvent* event)
{
    return event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
}

} // namespace

// ---- WizardPage

WizardPage::WizardPage(const std::string& titleText, int caption, uint32_t pictureResource)
    : SkinDialog(nullptr), title(titleText), captionId(caption), pictureId(pictureResource)
{
}

WizardPage::~WizardPage() = default;

QRect WizardPage::ContentRect() const
{
    // With a picture the content starts at 14 + 164 + 4 = 182 and is 495 - 182 - 7 = 306 wide.
    // Without one it starts at 7 and is 481 wide.
    const int left = pictureId ? kMargin * 2 + kPictureWidth + 4 : kMargin;
    return QRect(left, kMargin, WizardDlg::kPageWidth - left - kMargin, WizardDlg::kPageHeight - 2 * kMargin);
}

bool WizardPage::CreatePage(WizardDlg* frame)
{
    if (created)
        return true;
    // The page was constructed as a parentless dialog; Qt::Widget drops its window flags, so it is
    // embedded in the frame instead of opening as a window of its own.
    setParent(frame, Qt::Widget);
    setGeometry(0, 0, WizardDlg::kPageWidth, WizardDlg::kPageHeight);
    hide();
    // Set before BuildControls, so a page's own controls can already reach the frame through
    // GetOwner().
    owner = frame;
    if (pictureId) {
        picture = Bitmap(pictureId).Image();
        outerFrame = new Groupbox(false, this);
        outerFrame->Create(this, QRect(kMargin - 2, kMargin - 2, kPictureWidth + 4, kPictureHeight + 4), kOuterFrameId,
                           QString());
    }
    const QRect content = ContentRect();
    innerFrame = new Groupbox(false, this);
    innerFrame->Create(this, content, kInnerFrameId, QString());
    titleLine = new QLabel(QString::fromStdString(title), this);
    SetControlId(titleLine, kTitleId);
    titleLine->setGeometry(content.left() + 8, content.top() + 6, content.width() - 16, kTitleHeight);
    QPalette palette = titleLine->palette();
    palette.setColor(QPalette::WindowText, QColor::fromRgb(WizardDlg::kTitleColor));
    titleLine->setPalette(palette);
    titleLine->setWordWrap(true);
    if (!BuildControls())
        return false;
    // Set last: a page whose BuildControls failed counts as not made, and the Finish and Cancel
    // loops pass it over.
    created = true;
    return true;
}

bool WizardPage::BuildControls()
{
    return true;
}

void WizardPage::SetTitleText(const std::string& text)
{
    if (titleLine)
        titleLine->setText(QString::fromStdString(text));
}

void WizardPage::SetCaption()
{
    // With a captionId of 0 the frame keeps the title it had.
    if (owner && captionId)
        owner->SetTitle(StringResourceFirstLine(captionId));
}

bool WizardPage::InitPage()
{
    // Needs the title line and owner that CreatePage sets, so it has to run after it.
    if (titleLine && owner)
        titleLine->setFont(owner->GetTitleFont());
    return true;
}

bool WizardPage::OnKillActive()
{
    return true;
}

void WizardPage::OnSetActive()
{
    SetCaption();
}

bool WizardPage::QueryCancel()
{
    return true;
}

int WizardPage::OnWizardBack()
{
    return 0;
}

int WizardPage::OnWizardNext()
{
    return 0;
}

bool WizardPage::OnWizardFinish()
{
    return true;
}

void WizardPage::SaveData() {}

void WizardPage::reject()
{
    // ESC in a page is the frame's Cancel.
    if (owner)
        owner->OnCancel();
}

void WizardPage::keyPressEvent(QKeyEvent* event)
{
    // Enter in a page never closes it or the wizard: only the buttons move through the wizard.
    if (IsEnterKey(event)) {
        event->accept();
        return;
    }
    SkinDialog::keyPressEvent(event);
}

void WizardPage::paintEvent(QPaintEvent* event)
{
    SkinDialog::paintEvent(event);
    if (picture.isNull())
        return;
    QPainter painter(this);
    painter.drawImage(QPoint(kMargin, kMargin), picture);
}

// ---- WizardDlg

WizardDlg::WizardDlg(int, QWidget* parent, int topic) : SkinDialog(parent), helpTopic(topic)
{
    setWindowTitle(QStringLiteral("Wizard"));
    setWindowIcon(QApplication::windowIcon());
    setModal(true);
    // The height follows the button row, whose size comes from dialog units: the row's last pixel
    // line plus 11.
    setFixedSize(kPageWidth, ButtonRect(kHelpId).bottom() + 11);
    titleFont = QFont(QStringLiteral("DejaVu Sans"));
    titleFont.setPixelSize(22);
    titleFont.setBold(true);
    titleFont.setItalic(true);
    backButton = new ::Button(false, this);
    backButton->Create(this, ButtonRect(kBackId), kBackId, QStringLiteral("< Back"));
    nextButton = new ::Button(false, this);
    nextButton->Create(this, ButtonRect(kNextId), kNextId, QStringLiteral("Next >"));
    finishButton = new ::Button(false, this);
    finishButton->Create(this, ButtonRect(kFinishId), kFinishId, QStringLiteral("Finish"));
    cancelButton = new ::Button(false, this);
    cancelButton->Create(this, ButtonRect(kCancelId), kCancelId, QStringLiteral("Cancel"));
    helpButton = new ::Button(false, this);
    helpButton->Create(this, ButtonRect(kHelpId), kHelpId, QStringLiteral("Help"));
    // An auto-default button in a dialog would be pressed by Enter, against the rule that Enter
    // does not move through the wizard.
    for (::Button* button : {backButton, nextButton, finishButton, cancelButton, helpButton})
        button->setAutoDefault(false);
}

QRect WizardDlg::ButtonRect(int id)
{
    // The row is laid out from the right edge. If DialogX(50) gave 75, Help would start at 413,
    // Cancel at 330, Next at 247 and Back at 172, Back touching Next without a gap. Next and
    // Finish share one place, as ShowFinish shows one or the other.
    const int top = kPageHeight + 10;
    const int w = DialogX(50);
    const int h = DialogY(14);
    const int helpLeft = kPageWidth - 7 - w;
    const int cancelLeft = helpLeft - 8 - w;
    const int nextLeft = cancelLeft - 8 - w;
    switch (id) {
    case kBackId:
        return QRect(nextLeft - w, top, w, h);
    case kNextId:
    case kFinishId:
        return QRect(nextLeft, top, w, h);
    case kCancelId:
        return QRect(cancelLeft, top, w, h);
    default:
        return QRect(helpLeft, top, w, h);
    }
}

WizardDlg::~WizardDlg()
{
    // The pages are the starter's: the windows of those still there leave the frame before it goes (a page that
    // went first has left its children's list already).
    const QObjectList children = this->children();
    // Loops over a copy, since setParent(nullptr) takes the page out of the live list. A page left
    // as a child would be deleted by Qt along with the frame, though the starter owns it.
    for (QObject* child : children)
        if (auto* page = dynamic_cast<WizardPage*>(child))
            page->setParent(nullptr);
}

void WizardDlg::AddPage(WizardPage* page, int dialogId)
{
    if (!page)
        return;
    // FindPage looks for this id when a page's hook names its successor.
    page->SetDialogId(dialogId);
    pages.push_back(page);
}

WizardPage* WizardDlg::GetPage(int index) const
{
    if (index < 0 || index >= static_cast<int>(pages.size()))
        return nullptr;
    return pages[static_cast<size_t>(index)];
}

WizardPage* WizardDlg::FindPage(int dialogId) const
{
    for (WizardPage* page : pages)
        if (page->GetDialogId() == dialogId)
            return page;
    return nullptr;
}

int WizardDlg::GetActivePageIndex() const
{
    // The result is -1 before the first page is shown, and callers must check for it before
    // indexing.
    for (size_t i = 0; i < pages.size(); ++i)
        if (pages[i]->IsActive())
            return static_cast<int>(i);
    return -1;
}

void WizardDlg::SetTitle(const std::string& text)
{
    setWindowTitle(QString::fromStdString(text));
}

void WizardDlg::EnableBack(bool enable)
{
    backButton->setEnabled(enable);
}

Button* WizardDlg::GetButton(int id) const
{
    switch (id) {
    case kFinishId:
        return finishButton;
    case kNextId:
        return nextButton;
    case kBackId:
        return backButton;
    case kCancelId:
        return cancelButton;
    case kHelpId:
        return helpButton;
    default:
        return nullptr;
    }
}

void WizardDlg::ShowFinish(bool finish)
{
    finishButton->setVisible(finish);
    finishButton->setEnabled(finish);
    nextButton->setVisible(!finish);
    nextButton->setEnabled(!finish);
}

void WizardDlg::Start()
{
    // RunModal and showEvent both call this; without the guard, the second call would go back to
    // the first page.
    if (started)
        return;
    started = true;
    if (const int index = GetActivePageIndex(); index >= 0) {
        WizardPage* old = pages[static_cast<size_t>(index)];
        if (old->OnKillActive()) {
            old->hide();
            old->SetActive(false);
        }
    }
    EnableBack(false);
    // A wizard of one page offers Finish at once; with two or more it begins with Next.
    ShowFinish(pages.size() < 2);
    if (!pages.empty())
        Activate(pages.front());
}

bool WizardDlg::Activate(WizardPage* page)
{
    // The new page is made before the old one is asked to leave, so if making it fails the old
    // page simply stays on view.
    if (!page->IsCreated()) {
        if (!page->CreatePage(this) || !page->IsCreated())
            return false;
        if (!page->InitPage())
            return false;
    }
    if (const int index = GetActivePageIndex(); index >= 0) {
        WizardPage* old = pages[static_cast<size_t>(index)];
        if (old == page)
            return true;
        // A page can refuse to be left, for instance over bad input. The target has been made by
        // now but remains hidden.
        if (!old->OnKillActive())
            return false;
        old->hide();
        old->SetActive(false);
    }
    page->setEnabled(true);
    page->show();
    page->raise();
    page->update();
    // The hook runs before the page is marked active, so GetActivePageIndex() returns -1 during
    // it.
    page->OnSetActive();
    page->SetActive(true);
    return true;
}

void WizardDlg::OnNext()
{
    const int index = GetActivePageIndex();
    if (index < 0)
        return;
    const int r = pages[static_cast<size_t>(index)]->OnWizardNext();
    if (r == -1)
        return;
    // On the first of three pages, 0 leads to index 1. On the last, GetPage(3) is null and the
    // wizard stays put.
    WizardPage* target = r == 0 ? GetPage(index + 1) : FindPage(r);
    if (!target || !Activate(target))
        return;
    // Comparing with the last page, not counting steps, also gives Finish after a jump by
    // dialogId. The buttons change only once Activate has succeeded.
    ShowFinish(target == pages.back());
    EnableBack(true);
}

void WizardDlg::OnBack()
{
    const int index = GetActivePageIndex();
    if (index < 0)
        return;
    const int r = pages[static_cast<size_t>(index)]->OnWizardBack();
    if (r == -1)
        return;
    // From the first page this asks for index -1, which GetPage answers with null, so nothing
    // moves.
    WizardPage* target = r == 0 ? GetPage(index - 1) : FindPage(r);
    if (!target || !Activate(target))
        return;
    if (target == pages.front())
        EnableBack(false);
    ShowFinish(false);
}

void WizardDlg::OnFinish()
{
    const int index = GetActivePageIndex();
    if (index >= 0 && !pages[static_cast<size_t>(index)]->OnKillActive())
        return;
    // The first refusal stops the loop, but hooks of earlier pages have run by then and run again
    // on the next Finish. Pages never visited have no controls and are skipped.
    for (WizardPage* page : pages)
        if (page->IsCreated() && !page->OnWizardFinish())
            return;
    // done() is called directly because accept() is overridden to do nothing.
    done(kFinishId);
}

void WizardDlg::OnCancel()
{
    for (WizardPage* page : pages)
        if (page->IsCreated() && !page->QueryCancel())
            return;
    // On the first page, or with no active page, the wizard closes without the question.
    if (GetActivePageIndex() > 0 &&
        App::MessageBox(kConfirmCancelStringId, nullptr, App::kMbYesNo | App::kMbIconQuestion, this) != App::kIdYes)
        return;
    // reject() would lead back into this method, so the dialog is ended with done().
    done(QDialog::Rejected);
}

bool WizardDlg::ConfirmCancel()
{
    // Unlike OnCancel, this asks on the first page too and does not consult the QueryCancel hooks.
    // The caller must stop its own steps when it gets true.
    if (App::MessageBox(kConfirmCancelStringId, nullptr, App::kMbYesNo | App::kMbIconQuestion, this) != App::kIdYes)
        return false;
    done(QDialog::Rejected);
    return true;
}

void WizardDlg::OnHelp()
{
    SceneShell::Get().ShowHelp(helpTopic);
}

bool WizardDlg::OnControlEvent(const ControlEvent& event)
{
    // Other messages from the controls are left to the base dialog.
    if (event.Message() != ControlEvent::kCommand)
        return SkinDialog::OnControlEvent(event);
    switch (event.Id()) {
    case kNextId:
        OnNext();
        return true;
    case kBackId:
        OnBack();
        return true;
    case kFinishId:
        OnFinish();
        return true;
    case kCancelId:
        OnCancel();
        return true;
    case kHelpId:
        OnHelp();
        return true;
    default:
        return SkinDialog::OnControlEvent(event);
    }
}

void WizardDlg::keyPressEvent(QKeyEvent* event)
{
    if (IsEnterKey(event)) {
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_F1) {
        OnHelp();
        return;
    }
    SkinDialog::keyPressEvent(event);
}

void WizardDlg::showEvent(QShowEvent* event)
{
    SkinDialog::showEvent(event);
    Start();
}

int WizardDlg::RunModal()
{
    // Called before exec() so that the first page is in place when the window appears; the later
    // call from showEvent then does nothing.
    Start();
    return exec();
}
