#pragma once

class QWidget;

// What the views and the other layers below the shell ask of the program's main
// frame. The shell's frame implements it and tells the application object
// while it exists (App::SetMainFrame).
class MainFrame
{
public:
    MainFrame() = default;
    MainFrame(const MainFrame&) = delete;
    MainFrame& operator=(const MainFrame&) = delete;
    virtual ~MainFrame();

    // The frame window: the owner of the program's dialogs and message boxes.
    virtual QWidget* GetWidget() = 0;
    // The user is sizing or moving the frame: no frame is rendered meanwhile.
    virtual bool IsSizing() const = 0;
    virtual bool IsMinimized() const = 0;
    // The window that has the keyboard focus is one of the program's windows.
    virtual bool OwnsActiveWindow() const = 0;
    // Selects the item of the view-mode tab strip (2200 top-down, 2201
    // perspective, 2202 walkthrough).
    virtual void SelectViewTab(int command) = 0;
    // Brings the title, the menus' and bars' states up to date.
    virtual void UpdateCommandUI() = 0;
    // Asks the frame to close after the current event (the close message).
    virtual void PostClose() = 0;
};
