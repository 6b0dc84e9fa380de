#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

class QWidget;

// The file dialogs of the program: every file the user picks or names outside
// the data folder goes through one of them. They share one behaviour: a filter
// made of a description and an extension, a starting folder remembered per
// kind of file (Settings::GetFolder; the chosen file's folder is remembered on
// OK, except for the sample landscapes), the program's home folder as the
// current folder again afterwards whatever the answer, and for three of them
// a log line when the dialog is cancelled or fails ("PromptOpenModel failed:
// 0H"). Paths are the desktop's (POSIX) paths.
//
// The dialog itself is QFileDialog: the filter strings, written in the
// program's "description|pattern|...||" form, are converted into Qt's name
// filters. Tests install a runner that answers in the user's place.

// What a dialog is asked to show.
struct FileDialogRequest
{
    enum class Kind
    {
        Open,
        Save,
    };
    Kind kind = Kind::Open;
    // The filter in the program's form: description|patterns|...|| .
    std::string filter;
    // The filter as Qt's name filters (";;" between them).
    std::string nameFilters;
    // The extension a name without one gets, without its dot ("3ds").
    std::string defaultSuffix;
    // The folder shown first (ending with a separator).
    std::string folder;
    // The file name proposed (may be empty).
    std::string initialName;
    // Open: the file must exist. Save: ask before replacing a file; the
    // folder must exist.
    QWidget* parent = nullptr;
};

// What the user answered.
struct FileDialogAnswer
{
    bool accepted = false;
    // The full path chosen (empty on cancel).
    std::string path;
    // Why the dialog failed: 0 for a plain cancel.
    uint32_t errorCode = 0;
};

using FileDialogRunner = std::function<FileDialogAnswer(const FileDialogRequest& request)>;
// Installs a runner in place of QFileDialog (empty: QFileDialog again) and
// answers the one installed before.
FileDialogRunner SetFileDialogRunner(FileDialogRunner runner);

// The program's filter forms: "%s (*%s)|*%s|%s (*.*)|*.*||" with the
// description, the extension twice and "All files", and the picture form that
// lists the picture extensions ".tga", ".bmp", ".jpg", ".png", ".dib".
std::string SingleExtensionFilter(std::string_view description, std::string_view extension);
std::string PictureFilter(std::string_view description);
// Qt's name filters for a filter of the program's form: each description
// (its own parenthesised pattern list dropped) with the patterns of its pair
// ("*.*" is every file: "*"), separated by ";;".
std::string QtNameFilters(std::string_view filter);

// The folder kinds of the dialogs (Settings::GetFolderInfo).
namespace FolderKind {
constexpr int32_t Material = 0;
constexpr int32_t Picture = 1;
constexpr int32_t Screenshot = 2;
constexpr int32_t Movie = 3;
constexpr int32_t Scene = 4;
constexpr int32_t SampleScene = 5;
constexpr int32_t Model = 6;
constexpr int32_t MaterialList = 7;
constexpr int32_t PriceList = 8;
} // namespace FolderKind

// Each answers true with out the chosen path, or false with out emptied. The
// parent may be null (the main window). The save dialogs of price lists and
// material lists propose out's value as the file name (at most 259
// characters); the model and picture dialogs propose initialName when given.
bool PromptOpenSample(std::string& out, QWidget* parent = nullptr);
bool PromptOpenModel(const char* initialName, std::string& out, QWidget* parent = nullptr);
bool PromptOpenImportPicture(const char* initialName, std::string& out, QWidget* parent = nullptr);
bool PromptOpenImportMaterial(const char* initialName, std::string& out, QWidget* parent = nullptr);
bool PromptOpenBitmap(std::string& out, QWidget* parent = nullptr);
bool PromptSaveBitmap(std::string& out, QWidget* parent = nullptr);
// A walkthrough movie (".avi", the movies' folder); asks before replacing a file.
bool PromptSaveMovie(std::string& out, QWidget* parent = nullptr);
bool PromptSaveModel(std::string& out, QWidget* parent = nullptr);
// A style file (the description, ".sty") starting in the given folder of the data tree, where the style pickers
// list them; asks before replacing a file.
bool PromptSaveStyle(const std::string& description, const std::string& dataFolder, std::string& out,
                     QWidget* parent = nullptr);
bool PromptOpenPriceList(std::string& out, QWidget* parent = nullptr);
bool PromptSavePriceList(std::string& inOut, QWidget* parent = nullptr);
bool PromptSaveMaterialList(std::string& inOut, QWidget* parent = nullptr);
// Save As of a landscape ("Landscape files", ".qdt", the landscapes' folder); asks before replacing a file.
bool PromptSaveLandscape(std::string& inOut, QWidget* parent = nullptr);
