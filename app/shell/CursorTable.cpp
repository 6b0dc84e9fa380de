/*
 * Fills the application's cursor table: two standard shapes first, then one picture per table
 * entry, read from a folder by id. An entry's position decides its cursor index, so the order of
 * the table matters as much as its contents.
 */
#include "app/shell/CursorTable.h"

#include <QCursor>
#include <QPixmap>
#include <QString>

namespace {

// Hot spots: the middle of the picture, the tip of an arrow, the middle of the magnifier's lens.
constexpr int kCentre = 15;
constexpr int kTip = 0;
constexpr int kLens = 12;

} // namespace

// New entries must keep this order: id 2024, at position 4, becomes cursor 6. Too few entries
// would still compile, leaving zeros at the end.
const std::array<CursorTable::Entry, App::kCursorCount - 2> CursorTable::kEntries = {{
    {201, kCentre, kCentre},  {2025, kCentre, kCentre}, {2026, kCentre, kCentre}, {203, kCentre, kCentre},
    {2024, kLens, kLens},     {2022, kCentre, kCentre}, {2006, kTip, kTip},       {2007, kTip, kTip},
    {2031, kCentre, kCentre}, {2032, kCentre, kCentre}, {2033, kCentre, kCentre}, {2054, kCentre, kCentre},
    {2053, kCentre, kCentre}, {2034, kCentre, kCentre}, {2035, kCentre, kCentre}, {2036, kCentre, kCentre},
    {2037, kCentre, kCentre}, {2038, kCentre, kCentre}, {2039, kCentre, kCentre}, {2040, kCentre, kCentre},
    {2041, kCentre, kCentre}, {2042, kCentre, kCentre}, {2043, kCentre, kCentre}, {2044, kCentre, kCentre},
    {2045, kCentre, kCentre}, {2046, kCentre, kCentre}, {2047, kCentre, kCentre}, {2048, kCentre, kCentre},
    {2049, kCentre, kCentre}, {2050, kCentre, kCentre}, {2051, kCentre, kCentre}, {2052, kCentre, kCentre},
    {2186, kCentre, kCentre}, {2187, kCentre, kCentre}, {2188, kCentre, kCentre}, {2189, kCentre, kCentre},
    {2190, kCentre, kCentre}, {2193, kCentre, kCentre},
}};

// Nothing is put between folder and id, so the folder must end with a slash.
QString CursorTable::PicturePath(const QString& folder, int id)
{
    return folder + QString::number(id) + ".png";
}

// QPixmap needs the Qt GUI application to exist before this runs.
void CursorTable::Load(App& app, const QString& folder)
{
    app.SetCursor(0, std::make_unique<QCursor>(Qt::ArrowCursor));
    app.SetCursor(1, std::make_unique<QCursor>(Qt::WaitCursor));
    for (size_t i = 0; i < kEntries.size(); ++i) {
        const Entry& entry = kEntries[i];
        const QPixmap picture(PicturePath(folder, entry.id));
        if (picture.isNull()) {
            // Setting null explicitly also replaces a cursor from an earlier load.
            app.SetCursor(static_cast<int>(i) + 2, nullptr);
            App::Log("Error loading cursor %d", entry.id);
            continue;
        }
        app.SetCursor(static_cast<int>(i) + 2, std::make_unique<QCursor>(picture, entry.hotX, entry.hotY));
    }
}
