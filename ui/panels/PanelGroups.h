#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <QFont>
#include <QWidget>

#include "ui/panels/UIElement.h"

class Bitmap;
class PropDlg;
class StaticText;

// The panel's two structural group windows: the title line (property type 0) and the section (type 1) that holds
// the value groups of the records after it.

// The panel's title: the class's command icon and the caption in the title font over the skin, with a thin bar
// along its bottom. It has no value behaviour beyond the base element's.
class UITitleGroup : public QWidget, public UIElement
{
public:
    // The text area starts here when the icon is drawn.
    static constexpr int kTextLeft = 43;
    // A child of the parent element's window at rect's left and top, rect's width wide and the title font's line
    // height (at least 36) + 6 high.
    UITitleGroup(UIElement* parentElement, int id, const QRect& rect, const std::string& caption, int classId);

    QWidget* GetWnd() override { return this; }
    void Enable(bool) override {}
    bool IsEnabled() override { return true; }

    const std::string& GetCaption() const { return caption; }
    // The title font: 14 points of the UI face at normal weight.
    static QFont TitleFont();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::string caption;
    int classId;
};

// A section: a header picture with the caption and the rows of its value groups below it. A collapsible section
// (the record's params not empty) opens and closes by a click on its header and may keep its state in the program
// settings ("UIGroup_<caption>_<state name>" in "Settings"); a section that is not collapsible is an invisible
// container.
class UIGroup : public QWidget, public UIElement
{
public:
    // The settings section of the states.
    static constexpr const char* kSettingsSection = "Settings";
    // The header pictures, collapsed and expanded.
    static constexpr uint32_t kCollapsedBitmap = 2045;
    static constexpr uint32_t kExpandedBitmap = 2046;

    UIGroup(PropDlg* panel, int id, const QRect& placement, const std::string& caption, bool collapsible,
            const std::string& stateName);
    ~UIGroup() override;

    // Only for collapsible sections: stores the flag and, with a state key, writes it to the settings.
    void SetExpanded(bool expanded);
    bool IsExpanded() const { return expanded; }
    bool IsCollapsible() const { return collapsible; }
    const std::string& GetStateKey() const { return stateKey; }
    const std::string& GetCaption() const { return caption; }
    // Only for collapsible sections: SetExpanded, this section becomes the panel's open one, the panel lays out.
    void Open(bool expand);
    int HeaderHeight() const;

    QWidget* GetWnd() override { return this; }
    bool IsSection() const override { return true; }
    void Enable(bool enable) override;
    bool IsEnabled() override;
    void OnButton(int id) override;
    void OnControl(int id, const std::string& text, bool final) override;
    void FocusNext(UIElement* from) override;
    void RegisterFocusable(UIElement* element) override;
    // Shows or hides the rows and stacks the shown ones under the header; the section takes their height.
    void Layout() override;

protected:
    bool event(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    PropDlg* panel;
    std::string caption;
    bool expanded = true;
    bool collapsible;
    std::string stateKey;
    std::unique_ptr<Bitmap> collapsedPicture;
    std::unique_ptr<Bitmap> expandedPicture;
};
