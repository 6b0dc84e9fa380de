#pragma once

#include <string>
#include <utility>
#include <vector>

#include <QColor>
#include <QTextEdit>

class ArtBrowser;

// The read-only pane under the chooser's grid that describes the chosen item: "Current Selection:", the item's name
// in large dark red letters and, for plants with resource information, their botanical name, categories, planting
// zones and mature height. Web addresses in its text are links; a click hands the link's text to the desktop's
// opener as one argument (a failure is told in the program's message box).
class PlantInfoView : public QTextEdit
{
public:
    // The pane's background, RGB(255, 255, 224), and the colour of names and values, RGB(100, 0, 0).
    static constexpr QRgb kBackground = 0xFFFFE0;
    static constexpr QRgb kValueColor = 0x640000;

    explicit PlantInfoView(QWidget* parent);

    // Reads the owner's kind and plant mode; the pane becomes read-only with its background and links.
    void Init(ArtBrowser* owner);
    // The whole text made anew for the item (empty: no choice).
    void ShowItem(const std::string& path);
    // Appends the text in the face (every designed face is the interface's), the size in points (shown at
    // round(points x 96 / 72) pixels), the colour and the three effects; the links in it become links.
    void AppendText(const QString& text, const char* face, int points, QColor color, bool bold, bool underline,
                    bool italic);
    // Where links lie in a text: runs from "http://", "https://", "ftp://", "file:", "mailto:" or "www." to the
    // next white space, as (start, length) pairs.
    static std::vector<std::pair<int, int>> FindLinks(const QString& text);
    // The text of the link under a point of the pane's viewport, or an empty text.
    QString LinkTextAt(QPoint point) const;
    // A category's singular ("Trees" gives "Tree"), cut to 299 characters.
    static std::string Singular(const std::string& category);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    // A new paragraph: the left indent, the space after it and a tab stop, in twips (0: none).
    void StartParagraph(int indentTwips, int spaceAfterTwips, int tabTwips);
    void LineBreak();

    ArtBrowser* owner = nullptr;
    bool firstParagraph = true;
};
