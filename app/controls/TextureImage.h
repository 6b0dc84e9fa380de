#pragma once

#include <string>

#include <QImage>
#include <QWidget>

// Shows a picture file (a texture, a picture being imported) or a picture the caller made. With fit the picture is
// scaled to the control (less the frame) keeping its proportions, small pictures enlarged too, and centred; without
// it the picture keeps its size at the top left (inside the frame). A framed control draws the skin's thin frame
// with a 3-pixel inset, an unframed one the skin's pattern. A left click sends a command with the control's id to
// the parent.
class TextureImage : public QWidget
{
public:
    // The frame's inset.
    static constexpr int kInset = 3;

    TextureImage(bool fit, bool framed, QWidget* parent = nullptr);

    // The control as a visible child of parent at rect with the id.
    void Create(QWidget* parent, const QRect& rect, int id);
    // Reads the file through the data file system and shows it: false (nothing shown) for an empty path, a file that
    // cannot be opened ("Warning: Error reading %s") or read.
    bool LoadImageFile(const std::string& path);
    // Shows the caller's picture (a null picture shows none).
    void SetBitmap(const QImage& picture);
    // Paints the control into the painter (its coordinates).
    void DrawImage(QPainter& painter) const;

    // The picture shown (null for none), where it is drawn, and the size of the last file read.
    const QImage& GetBitmap() const { return bitmap; }
    QRect ImageRect() const;
    int GetImageWidth() const { return imageWidth; }
    int GetImageHeight() const { return imageHeight; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    QImage bitmap;
    bool fit = false;
    bool framed = false;
    int imageWidth = 0;
    int imageHeight = 0;
};
