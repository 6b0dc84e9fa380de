#pragma once

#include <memory>
#include <string>
#include <vector>

#include <QWidget>

#include "ui/panels/UIElement.h"

class ArtBrowser;
class Toggle;
class UITitleGroup;

// The chooser's column of category toggles under its heading: the categories the resource information gives the
// chooser's folders (sorted, "Other" last), "Imported" when the folders reach an imported folder, "All" (hidden when
// it is the only one) and, for plants, "Search..." a little apart, which asks for the plant search first. Exactly
// one toggle is down: the chooser's category.
class ArtCategories : public QWidget, public UIElement
{
public:
    // A toggle's height and the gaps, in pixels (15, 2 and 4 dialog units down).
    static constexpr int kToggleHeight = 24;
    static constexpr int kToggleGap = 3;
    static constexpr int kTitleGap = 6;

    ArtCategories(ArtBrowser* owner, const std::string& title, const std::string& initialCategory);
    ~ArtCategories() override;

    // The toggle at the index goes down alone and its category becomes the chooser's.
    void SelectCategory(int index);
    // A toggle's click (its control id: its index + 1); 0 and unknown ids do nothing.
    void OnToggle(int id);

    const std::vector<std::string>& GetNames() const { return names; }
    int GetSelected() const { return selected; }
    Toggle* GetToggle(int index) const;
    UITitleGroup* GetTitleGroup() const { return titleGroup.get(); }

    QWidget* GetWnd() override { return this; }
    void Enable(bool enable) override { setEnabled(enable); }
    bool IsEnabled() override { return isEnabled(); }

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void PlaceToggles();

    ArtBrowser* owner;
    std::string title;
    std::vector<std::string> names;
    std::vector<Toggle*> toggles;
    int selected = -1;
    std::unique_ptr<UITitleGroup> titleGroup;
};
