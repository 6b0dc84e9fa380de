#pragma once

#include <QAbstractButton>
#include <QString>

class QEnterEvent;

// A skinned two-state button: the left button going down flips its state and posts a command to the parent at
// once (there is no release step); on, it shows the pale yellow face with its text moved by (2, 2). It is hot while
// the cursor is over it. Space and click() flip it and send the command at once.
class Toggle : public QAbstractButton
{
public:
    explicit Toggle(QWidget* parent = nullptr);

    bool Create(QWidget* parent, const QRect& rect, int id, const QString& text);
    // Stores the state and redraws when it changed.
    void SetChecked(bool on);
    bool IsChecked() const { return on; }
    bool IsHot() const { return hot; }

protected:
    bool event(QEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    bool hot = false;
    bool on = false;
};
