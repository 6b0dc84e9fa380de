/*
 * Builds the shared font on each call and picks the text colours.
 */
#include "app/controls/UIValues.h"

#include "platform/widgets/WindowUtils.h"

namespace UIValues {

QFont Font()
{
    QFont font(QString::fromLatin1(kFontFamily));
    font.setPixelSize(kFontPixels);
    return font;
}

int LineHeight()
{
    // The static is filled on the first call; later calls skip the measuring.
    static const int height = FontLineHeight(Font());
    return height;
}

QColor TextColor(bool enabled)
{
    return enabled ? QColor(0, 0, 0) : QColor(100, 100, 100);
}

} // namespace UIValues
