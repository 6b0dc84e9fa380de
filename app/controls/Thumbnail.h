#pragma once

#include <memory>
#include <string>

#include <QImage>
#include <QRect>
#include <QWidget>

class DibSection;
class PreviewRef;
struct SkinImage;

// A catalog preview picture in a sunken well, with the picture's file title as its tooltip. Two sizes: small (kind
// 0: the 86 x 86 well 2080, the picture in (5, 5, 81, 81)) and large (kind 2: the 138 x 138 well 2014, the picture in
// (5, 5, 133, 133)). A thumbnail holds a counted reference on its preview while it shows it. A click reaches the
// parent as a left-button press at the thumbnail's centre (the parent's coordinates).
class Thumbnail : public QWidget
{
public:
    static constexpr int kSmall = 0;
    static constexpr int kLarge = 2;
    // The frame around the picture.
    static constexpr uint32_t kPictureFrame = 0x404040;

    explicit Thumbnail(int sizeKind, QWidget* parent = nullptr);
    ~Thumbnail() override;

    // The control at the point with the kind's size, or with the rectangle; visible children of parent.
    bool Create(QWidget* parent, QPoint topLeft, int id);
    bool Create(QWidget* parent, const QRect& rect, int id);
    // The well's size.
    QSize GetSize() const;

    // Shows the picture of the name (nothing when it is the current one; none for an empty name).
    virtual void SetPicture(const std::string& name);
    const std::string& GetName() const { return name; }
    const PreviewRef* GetPreview() const { return preview.get(); }
    // The tooltip's text: the name's file title, empty for no name.
    QString TooltipText() const;
    QRect PictureRect() const { return pictureRect; }
    // A preview's picture as a 32-bit image of its size (the catalog's grid shows previews the same way).
    static QImage ImageOf(const DibSection& dib);

protected:
    // The reference of a name: the catalog preview of an item. Variants show a catalog entry's or a style file's.
    virtual std::unique_ptr<PreviewRef> GetPictureRef(const std::string& name);
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    std::unique_ptr<PreviewRef> preview;
    const SkinImage* well = nullptr;
    QRect pictureRect;
    std::string name;
    int sizeKind = kSmall;
};
