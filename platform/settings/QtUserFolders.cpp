// The desktop's answers come from Qt's standard locations, so this half of the user folders lives with
// the Qt part of the platform.
#include "platform/settings/UserFolders.h"

#include <QByteArray>
#include <QStandardPaths>
#include <QString>

namespace {

UserFolderQuery& InstalledQuery()
{
    static UserFolderQuery query;
    return query;
}

std::string DesktopFolder(UserFolder which)
{
    const QString folder = QStandardPaths::writableLocation(
        which == UserFolder::Pictures ? QStandardPaths::PicturesLocation : QStandardPaths::DocumentsLocation);
    QByteArray bytes = folder.toUtf8();
    while (bytes.size() > 1 && bytes.endsWith('/'))
        bytes.chop(1);
    return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

} // namespace

std::string GetUserFolder(UserFolder which)
{
    if (const UserFolderQuery& query = InstalledQuery())
        return query(which);
    return DesktopFolder(which);
}

void SetUserFolderQuery(UserFolderQuery query)
{
    InstalledQuery() = std::move(query);
}
