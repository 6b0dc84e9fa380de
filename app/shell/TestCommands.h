#pragma once

#include <functional>
#include <string>
#include <vector>

#include "app/document/TestRowFactories.h"
#include "core/math/Vec3.h"

class Object;

// The hidden Test menu's commands: the forced crash that checks the problem reporting, and the commands that fill a
// new landscape with one object for every content file of a kind, for checking the content library. No menu, bar
// or accelerator reaches them; they run when their id arrives by other means, and never while the walkthrough runs.
class TestCommands
{
public:
    TestCommands() = delete;

    static constexpr int kForceCrash = 3212;
    // The grid the objects are placed on wraps when x reaches this.
    static constexpr float kGridWrap = 2688.0f;
    // Above this many textures the material rows resize every texture to kSmallTexture x kSmallTexture.
    static constexpr int kManyTextures = 100;
    static constexpr int kSmallTexture = 128;

    enum class Family
    {
        // One object of the class for every model or picture, on a grid of the row's spacing.
        Placed,
        // Items attached to the walls of generated houses.
        Attached,
        // A square region with every texture, on a grid of 60.
        Material
    };
    // One content command.
    struct Row
    {
        int id;
        const char* text;
        // Comma-separated data folders.
        const char* folders;
        // The file kind listed (3 models, 0 pictures).
        int kind;
        const char* className;
        float spacing;
        Family family;
    };
    static const std::vector<Row>& Rows();
    static const Row* FindRow(int id);

    // True for 3212 and the content rows.
    static bool Handles(int id);
    // Runs the command (nothing while the walkthrough runs).
    static void Execute(int id);

    // Asks (string 6112, Yes and No, the stop icon); on Yes, once the document may be discarded, logs and writes
    // through a null pointer: the crash handler takes over.
    static void CrashTest();

    // ---- The shared row machinery ----

    // The content files of the row's folders, folder by folder.
    static std::vector<std::string> ListFiles(const Row& row);
    // Makes one object of the row for a file at a point (null when it cannot).
    using Factory = TestRowFactories::Factory;
    // Places one object per file on the grid of the spacing from (0, 0, 0): x advances by the spacing, and when it
    // reaches the wrap, x returns to 0 and z advances. Each object is added to the scene (not committed). Answers
    // the number placed.
    static int PlaceOnGrid(const std::vector<std::string>& files, float spacing, const Factory& create);
    // The material rows' preparation: above kManyTextures textures the note is shown and the answer is true (every
    // texture is then resized to 128 x 128).
    static bool NoteManyTextures(size_t count);
    // The whole row: the save question, a new document, the files, the objects, made by the maker its class's
    // library registered (TestRowFactories). A row without one logs that its class is not built and does nothing.
    // factory replaces the registered maker (tests).
    static void RunRow(const Row& row, const Factory& factory = {});

    // The document may be discarded: it is not modified, or the user chose not to save it. (Saving first comes
    // with the landscape file.)
    static bool QuerySaveChanges();
};
