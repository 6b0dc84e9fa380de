#pragma once

#include <string>

#include <QImage>

#include "app/controls/SkinDialog.h"
#include "core/math/Box.h"

class QKeyEvent;
class QLineEdit;
class QPainter;
class QPrinter;
class ProgressDlg;

// Printing the design from above at an exact scale (one inch on paper for ten feet of design) on as many pages as
// that takes, at most 25, with crop marks where pages join. The dialog shows the page count for the scale typed;
// OK stores the scale and prints: each page is rendered as 4 x 4 tiles of 512 x 512 pixels through the device's
// render-to-image operation into a 2048 x 2048 picture, stretched onto the printable page. A job the printer
// refuses, a page that fails and a page picture that cannot be made are told ("The page could not be printed.")
// and never reported as printed; the user's cancel stays silent. Either way the scale is stored.
class PrintScaleDlg : public SkinDialog
{
public:
    static constexpr int kPaperId = 4322;
    static constexpr int kDesignId = 4071;
    static constexpr int kPagesId = 4323;
    static constexpr int kHelpId = 9;
    static constexpr int kHelpTopic = 785;
    static constexpr int kMaxPages = 25;
    // From this many pages the user confirms.
    static constexpr int kConfirmPages = 6;
    static constexpr int kTile = 512;
    static constexpr int kTiles = 4;
    static constexpr int kPagePicture = kTile * kTiles;
    // The ranges of the two lengths (inches) and the margin around the design.
    static constexpr float kMinPaper = 0.01f;
    static constexpr float kMaxPaper = 96.0f;
    static constexpr float kMinDesign = 1.0f;
    static constexpr float kMaxDesign = 5952.0f;
    static constexpr float kMargin = 12.0f;
    // String-table texts.
    static constexpr int kDocumentName = 1189;
    static constexpr int kTooManyPages = 1190;
    static constexpr int kConfirmMessage = 1191;
    static constexpr int kPagesMessage = 1192;
    static constexpr int kOnePageMessage = 1193;
    static constexpr int kProgressCaption = 3603;
    static constexpr int kRenderFailedMessage = 3531;
    static constexpr int kPrintFailedMessage = 6502;

    // The pages a design box needs at the ratio (paper length / design length) on a page of the size in inches.
    struct Pages
    {
        int across = 1;
        int down = 1;
        int Count() const { return across * down; }
    };
    static Pages CountPages(const Box& area, float ratio, double pageWidth, double pageHeight);
    // The area printed: the scene's objects (the terrain only when there are none) grown by the margin on x and z.
    static Box PrintArea();

    // How printing ended.
    enum class Outcome
    {
        Printed,
        // Too many pages, or the user did not confirm: nothing was started.
        Refused,
        // The user cancelled while printing: the document was aborted.
        Cancelled,
        // The printer refused the job or a page failed: told, the document aborted.
        Failed,
    };

    PrintScaleDlg(QWidget* parent, QPrinter& printer);
    ~PrintScaleDlg() override;

    QWidget* Control(int id) const;
    // The printable page in inches.
    double PageWidth() const { return pageWidth; }
    double PageHeight() const { return pageHeight; }
    const Box& GetArea() const { return area; }
    // The page count text and whether OK is enabled now.
    QString PagesText() const;
    Pages CurrentPages() const;

    // The field lost the focus: its value is clamped and formatted back; the page count follows.
    void LeaveField(int id);

    // Prints at the stored scale (the dialog's OK does this after storing it).
    Outcome Print();
    Outcome GetLastOutcome() const { return lastOutcome; }

    void accept() override;

protected:
    bool OnControlEvent(const ControlEvent& event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void UpdatePages();
    float Ratio() const;
    // Renders the page centred at (x, z) covering side x side design units into the page picture.
    void RenderPage(float centerX, float centerZ, float side, QImage& picture, ProgressDlg& progress, int& step,
                    bool& cancelled);
    void DrawCropMarks(QPainter& painter, int column, int row, int columns, int rows) const;

    QPrinter& printer;
    Box area;
    int pageWidthPx = 0;
    int pageHeightPx = 0;
    int dpiX = 1;
    double pageWidth = 0.0;
    double pageHeight = 0.0;
    Outcome lastOutcome = Outcome::Refused;
};
