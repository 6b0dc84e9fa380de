#pragma once

#include <QImage>
#include <QWidget>

// A darkened copy of the main frame laid over it while a full-frame menu is shown: every other pixel of the frame's
// client area (a checker) black, the others as they were when the window was made. It takes no activation and no
// keyboard focus; its picture does not follow later changes of the frame.
class ShadeWin : public QWidget
{
public:
    ShadeWin();

    // Covers the frame's client area with its darkened copy and shows the window. Called again (the frame moved or
    // changed its size), it takes the frame's new place and picture without leaving the screen.
    void Create(QWidget* frame);
    const QImage& GetPicture() const { return picture; }
    // The darkened copy of a picture: (x + y) even pixels black.
    static QImage Shade(const QImage& source);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage picture;
};
