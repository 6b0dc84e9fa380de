#pragma once

#include <functional>
#include <string>

// The user's own folders as the desktop names them: where documents and
// pictures go (the XDG user directories, ~/Documents and ~/Pictures unless
// the user renamed them).
enum class UserFolder
{
    Documents,
    Pictures,
};

// The folder of that kind, without a trailing separator; empty when the
// desktop names none. The folder need not exist.
std::string GetUserFolder(UserFolder which);

// Answers in place of the desktop's (tests point the folders into a scratch
// folder); empty: the desktop's answers again.
using UserFolderQuery = std::function<std::string(UserFolder which)>;
void SetUserFolderQuery(UserFolderQuery query);
