/*
 * Asks the user for a file to open or save and hands back its path. Each Prompt function describes
 * its dialog as a DialogSpec, built by Single() or Pictures(), and passes it to RunDialog(). That
 * turns it into a FileDialogRequest, has it answered by the installed runner or by
 * RunQFileDialog(), and then remembers the folder or logs the failure. The filter strings start in
 * the "description|pattern|...||" form and are converted by QtNameFilters() on the way. The only
 * state kept here is the installed runner; folders live in Settings.
 */
#include "app/dialogs/FileDialogs.h"

#include <utility>

#include <QApplication>
#include <QFileDialog>
#include <QStringList>

#include "app/base/App.h"
#include "app/base/MainFrame.h"
#include "app/document/Settings.h"
#include "core/text/PathUtils.h"
#include "platform/resources/StringTable.h"

namespace {

// String-table texts of the dialogs.
constexpr int kAllFiles = 1105;
constexpr int kBitmapFiles = 1112;
constexpr int kSampleLandscapes = 1118;
constexpr int kPriceListFiles = 1133;
constexpr int kMaterialListFiles = 1134;
constexpr int kPictureFiles = 1141;
constexpr int kModelFiles = 1184;
constexpr int kMaterialFiles = 1185;
constexpr int kLandscapeFiles = 6500;
constexpr int kMovieFiles = 6540;

// Names proposed to the save dialogs are cut to the path length of the file
// format's dialogs.
constexpr size_t kMaxProposedName = 259;

// An error the dialog itself reports when it cannot be shown at all.
constexpr uint32_t kNoDialog = 0xFFFFu;

// Holds the one runner of the process, created on first use. It is returned by reference so that
// SetFileDialogRunner() can replace it in place; an empty function means QFileDialog.
FileDialogRunner& InstalledRunner()
{
    static FileDialogRunner runner;
    return runner;
}

// Default way to answer a request; blocks in exec() until the user closes the dialog.
FileDialogAnswer RunQFileDialog(const FileDialogRequest& request)
{
    FileDialogAnswer answer;
    // Widgets need a QApplication: with no application object, or one without widget support, the
    // cast gives null. The caller's log line then ends in "FFFFH", which tells this case from a
    // cancel with "0H".
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
        answer.errorCode = kNoDialog;
        return answer;
    }
    // The active window can be null too; the dialog then simply has no parent.
    QWidget* parent = request.parent ? request.parent : QApplication::activeWindow();
    QFileDialog dialog(parent);
    const bool open = request.kind == FileDialogRequest::Kind::Open;
    dialog.setAcceptMode(open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    // Open: the file must exist. Save: the folder must exist, and replacing a
    // file is asked first (QFileDialog's own confirmation).
    dialog.setFileMode(open ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    // Undoes the ";;" joining of QtNameFilters(), giving one list entry per filter.
    dialog.setNameFilters(QString::fromStdString(request.nameFilters).split(QStringLiteral(";;")));
    dialog.setDefaultSuffix(QString::fromStdString(request.defaultSuffix));
    dialog.setDirectory(QString::fromStdString(NativePath(request.folder)));
    if (!request.initialName.empty())
        dialog.selectFile(QString::fromStdString(request.initialName));
    // A cancel returns the untouched answer: not accepted, empty path, error code 0.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return answer;
    answer.accepted = true;
    answer.path = dialog.selectedFiles().first().toStdString();
    return answer;
}

// One member of the family: its dialog, filter, extension, folder kind and
// failure text.
struct DialogSpec
{
    FileDialogRequest::Kind kind;
    std::string filter;
    std::string defaultSuffix;
    // A FolderKind value. Dialogs with the same kind share one remembered folder.
    int32_t folderKind;
    // The folder of the chosen file is remembered for the kind.
    bool remember;
    // Logged with the error code when the dialog ends without a file; null:
    // nothing logged.
    const char* failureText;
};

std::string Text(int id)
{
    return LoadString(id);
}

// The extension must be given with its dot: ".3ds" makes the pattern "*.3ds", and skipping the
// first character makes the suffix "3ds". Unless told otherwise, the dialog logs nothing and
// remembers its folder.
DialogSpec Single(FileDialogRequest::Kind kind, const std::string& description, const char* extension,
                  int32_t folderKind, const char* failureText = nullptr, bool remember = true)
{
    return DialogSpec{
        kind,       SingleExtensionFilter(description, extension), std::string(extension + 1), folderKind, remember,
        failureText};
}

// An Open dialog for several extensions at once; "jpg" is only the suffix for a typed name that
// has none.
DialogSpec Pictures(const std::string& description, int32_t folderKind, const char* failureText)
{
    return DialogSpec{FileDialogRequest::Kind::Open, PictureFilter(description), "jpg", folderKind, true, failureText};
}

// The folder a path names, with a trailing separator.
std::string FolderOf(const std::string& path)
{
    // "/plans/garden.qdt" gives "/plans/". A bare name gives an empty string, for which
    // RunDialog() remembers no folder.
    const size_t separator = path.find_last_of('/');
    return separator == std::string::npos ? std::string() : path.substr(0, separator + 1);
}

// Common path of all the prompts. When it returns true, out holds a path that is not empty; when
// false, out has been cleared, whatever it held before. A startFolder takes precedence over the
// folder kept for the kind.
bool RunDialog(const DialogSpec& spec, const std::string& initialName, std::string& out, QWidget* parent,
               const std::string* startFolder = nullptr)
{
    Settings* settings = Settings::Get();
    FileDialogRequest request;
    request.kind = spec.kind;
    request.filter = spec.filter;
    request.nameFilters = QtNameFilters(spec.filter);
    request.defaultSuffix = spec.defaultSuffix;
    // The folder comes from startFolder, else from Settings for the kind, else the home folder
    // when there are no Settings.
    if (startFolder)
        request.folder = *startFolder;
    else
        request.folder = settings ? settings->GetFolder(spec.folderKind) : HomeFolder();
    request.initialName = initialName;
    MainFrame* frame = App::Get().GetMainFrame();
    // Falls back to the main window, or to null when there is none, in which case RunQFileDialog()
    // tries the active window.
    request.parent = parent ? parent : (frame ? frame->GetWidget() : nullptr);
    // The folder offered is the current folder while the dialog is open.
    SetCurrentFolder(request.folder);

    // An empty std::function tests false, which selects QFileDialog.
    const FileDialogRunner& runner = InstalledRunner();
    const FileDialogAnswer answer = runner ? runner(request) : RunQFileDialog(request);
    // An accepted answer without a path counts as no choice, so callers need not test for an empty
    // string.
    const bool chosen = answer.accepted && !answer.path.empty();
    if (chosen) {
        out = answer.path;
        if (spec.remember && settings) {
            const std::string folder = FolderOf(answer.path);
            if (!folder.empty())
                settings->SetLastUsedFolder(spec.folderKind, folder);
        }
    } else {
        out.clear();
        if (spec.failureText)
            App::Log("%s failed: %XH", spec.failureText, answer.errorCode);
    }
    // Undoes the change of current folder made before the dialog. Both branches reach it, so a
    // return added above would leave the program in the folder of the dialog.
    SetCurrentFolder(HomeFolder());
    return chosen;
}

// Gives a copy, cut only when longer: 300 characters become 259, shorter names stay whole.
std::string ProposedName(const std::string& name)
{
    return name.substr(0, kMaxProposedName);
}

} // namespace

// Hands back the previous runner so that the caller can install it again afterwards.
FileDialogRunner SetFileDialogRunner(FileDialogRunner runner)
{
    return std::exchange(InstalledRunner(), std::move(runner));
}

// "Model files" with ".ism" gives "Model files (*.ism)|*.ism|", then the pair for all files and
// the closing "||". The empty field between the last two bars is what ends the list for
// QtNameFilters().
std::string SingleExtensionFilter(std::string_view description, std::string_view extension)
{
    const std::string d(description);
    const std::string e(extension);
    return d + " (*" + e + ")|*" + e + "|" + Text(kAllFiles) + " (*.*)|*.*||";
}

// Builds the same extensions twice: "*.tga;*.bmp" for the description and "*.tga; *.bmp", with
// spaces, for the pattern field. Both follow the row order of ExtensionTable.
std::string PictureFilter(std::string_view description)
{
    std::string listed;
    std::string spaced;
    for (const FileExtension& row : ExtensionTable) {
        if (row.kind != FileKindPicture)
            continue;
        listed += (listed.empty() ? "*" : ";*") + std::string(row.extension);
        spaced += (spaced.empty() ? "*" : "; *") + std::string(row.extension);
    }
    return std::string(description) + " (" + listed + ")|" + spaced + "|" + Text(kAllFiles) + " (*.*)|*.*||";
}

// Works in two steps, splitting into fields and then converting them pair by pair. "Model files
// (*.ism)|*.ism|All files (*.*)|*.*||" has four fields and becomes "Model files (*.ism);;All files
// (*)".
std::string QtNameFilters(std::string_view filter)
{
    // The fields between "|"; an empty field ends the list.
    std::vector<std::string> fields;
    size_t start = 0;
    // start may equal the size when the filter ends in a bar; substr() then gives an empty field,
    // which ends the loop.
    while (start <= filter.size()) {
        const size_t end = filter.find('|', start);
        const std::string_view field = filter.substr(start, end == std::string_view::npos ? end : end - start);
        if (field.empty())
            break;
        fields.emplace_back(field);
        if (end == std::string_view::npos)
            break;
        start = end + 1;
    }
    std::string result;
    // Steps over description and pattern together; a last description without a pattern is left
    // out.
    for (size_t i = 0; i + 1 < fields.size(); i += 2) {
        // Fields are never empty here, so back() below is valid. Cutting at the last " (" keeps
        // earlier brackets: "Plans (old) (*.qdt)" becomes "Plans (old)".
        std::string description = fields[i];
        // The description's own pattern list is replaced by the pair's.
        if (const size_t open = description.rfind(" ("); open != std::string::npos && description.back() == ')')
            description.erase(open);
        std::string patterns;
        size_t at = 0;
        const std::string& list = fields[i + 1];
        // Turns the ";" list into a space-separated one: "*.tga; *.bmp" becomes "*.tga *.bmp".
        // Spaces around each pattern are trimmed first, and empty patterns are dropped.
        while (at <= list.size()) {
            const size_t end = list.find(';', at);
            std::string pattern = list.substr(at, end == std::string::npos ? std::string::npos : end - at);
            while (!pattern.empty() && pattern.front() == ' ')
                pattern.erase(0, 1);
            while (!pattern.empty() && pattern.back() == ' ')
                pattern.pop_back();
            // Read as a wildcard, "*.*" demands a dot in the name and would hide files without an
            // extension.
            if (pattern == "*.*")
                pattern = "*";
            if (!pattern.empty())
                patterns += (patterns.empty() ? "" : " ") + pattern;
            if (end == std::string::npos)
                break;
            at = end + 1;
        }
        if (!result.empty())
            result += ";;";
        result += description + " (" + patterns + ")";
    }
    return result;
}

// Does not remember the folder, so a visit to the samples leaves the stored folder of that kind
// unchanged.
bool PromptOpenSample(std::string& out, QWidget* parent)
{
    return RunDialog(
        Single(FileDialogRequest::Kind::Open, Text(kSampleLandscapes), ".qdt", FolderKind::SampleScene, nullptr, false),
        "", out, parent);
}

// A null initialName becomes "", since a std::string must not be built from a null pointer.
bool PromptOpenModel(const char* initialName, std::string& out, QWidget* parent)
{
    return RunDialog(
        Single(FileDialogRequest::Kind::Open, Text(kModelFiles), ".3ds", FolderKind::Model, "PromptOpenModel"),
        initialName ? initialName : "", out, parent);
}

// Differs from the material prompt only in its texts and folder kind, so each of the two returns
// to its own last folder.
bool PromptOpenImportPicture(const char* initialName, std::string& out, QWidget* parent)
{
    return RunDialog(Pictures(Text(kPictureFiles), FolderKind::Picture, "PromptOpenImportPicture"),
                     initialName ? initialName : "", out, parent);
}

bool PromptOpenImportMaterial(const char* initialName, std::string& out, QWidget* parent)
{
    return RunDialog(Pictures(Text(kMaterialFiles), FolderKind::Material, "PromptOpenImportMaterial"),
                     initialName ? initialName : "", out, parent);
}

// Shares the Screenshot kind with PromptSaveBitmap(): opening starts in the folder where a bitmap
// was last saved, and the other way round.
bool PromptOpenBitmap(std::string& out, QWidget* parent)
{
    return RunDialog(Single(FileDialogRequest::Kind::Open, Text(kBitmapFiles), ".bmp", FolderKind::Screenshot), "", out,
                     parent);
}

bool PromptSaveBitmap(std::string& out, QWidget* parent)
{
    return RunDialog(Single(FileDialogRequest::Kind::Save, Text(kBitmapFiles), ".bmp", FolderKind::Screenshot), "", out,
                     parent);
}

bool PromptSaveMovie(std::string& out, QWidget* parent)
{
    return RunDialog(Single(FileDialogRequest::Kind::Save, Text(kMovieFiles), ".avi", FolderKind::Movie), "", out,
                     parent);
}

// Uses the folder kind of PromptOpenModel(), so the two share a remembered folder although their
// extensions differ.
bool PromptSaveModel(std::string& out, QWidget* parent)
{
    // The description is fixed text here, not the string table's.
    return RunDialog(Single(FileDialogRequest::Kind::Save, "Model files", ".ism", FolderKind::Model), "", out, parent);
}

// The Model kind passed below has no effect: with a start folder given and remember false,
// RunDialog() never looks at it.
bool PromptSaveStyle(const std::string& description, const std::string& dataFolder, std::string& out, QWidget* parent)
{
    // Style files belong to the data folder: the dialog starts there and no folder is remembered.
    std::string folder = NativePath(MakeAbsolutePath(dataFolder));
    // A request's folder ends with a separator; an empty path is left empty rather than turned
    // into the root "/".
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    return RunDialog(Single(FileDialogRequest::Kind::Save, description, ".sty", FolderKind::Model, nullptr, false), "",
                     out, parent, &folder);
}

bool PromptOpenPriceList(std::string& out, QWidget* parent)
{
    return RunDialog(Single(FileDialogRequest::Kind::Open, Text(kPriceListFiles), ".lst", FolderKind::PriceList), "",
                     out, parent);
}

// inOut is both the proposal and the result. ProposedName() copies it before RunDialog() writes to
// it, but a cancel clears it, so a caller that still needs the old name must keep its own copy.
bool PromptSavePriceList(std::string& inOut, QWidget* parent)
{
    return RunDialog(Single(FileDialogRequest::Kind::Save, Text(kPriceListFiles), ".lst", FolderKind::PriceList),
                     ProposedName(inOut), inOut, parent);
}

bool PromptSaveLandscape(std::string& inOut, QWidget* parent)
{
    return RunDialog(Single(FileDialogRequest::Kind::Save, Text(kLandscapeFiles), ".qdt", FolderKind::Scene),
                     ProposedName(inOut), inOut, parent);
}

// Takes and clears inOut in the same way as the price list prompt, under a folder kind of its own.
bool PromptSaveMaterialList(std::string& inOut, QWidget* parent)
{
    return RunDialog(Single(FileDialogRequest::Kind::Save, Text(kMaterialListFiles), ".txt", FolderKind::MaterialList),
                     ProposedName(inOut), inOut, parent);
}
