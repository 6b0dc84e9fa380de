#pragma once

#include <QRegion>
#include <QString>
#include <QWidget>

// The skinned group box: the thick or the thin skin frame around its rectangle. A thin box with a title draws the
// frame from half a line height down, broken under the title, which stands at the left. The box lies under its
// siblings and covers only what it draws (its mask is the frame's band and the title), so the controls inside stay
// reachable and its interior shows its parent. It sends nothing.
class Groupbox : public QWidget
{
public:
    // Text shown at most.
    static constexpr int kMaxText = 298;

    explicit Groupbox(bool thick = false, QWidget* parent = nullptr);

    bool Create(QWidget* parent, const QRect& rect, int id, const QString& text);
    void SetText(const QString& text);
    const QString& Text() const { return title; }
    bool IsThick() const { return thick; }

    // The frame's rectangle, the title's (empty without one) and the window's region, in the box's coordinates.
    QRect FrameRect() const;
    QRect TitleRect() const;
    QRegion Region() const;

protected:
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    int Band() const;
    void UpdateRegion();

    bool thick;
    QString title;
};
