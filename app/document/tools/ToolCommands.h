#pragma once

#include <vector>

// The commands that make tools current, and the button table that ties each command to its tool class, the object
// class the tool adds, the button's image and the add tool's cursor. The frame builds its bars and its command
// states from the table (its menus, texts and accelerators stay the frame's), and each add tool asks its own row
// for its command, its object class and its cursor, so that a class that lands later joins by installing its tool
// and object rows, with no change to the table.
struct ToolCommands
{
    ToolCommands() = delete;

    // The add commands, one a class that is added by hand.
    static constexpr int kFirstAddCommand = 1200;
    static constexpr int kLastAddCommand = 1240;
    // The tool commands of the tool bar and the view menu.
    static constexpr int kFirstToolCommand = 1300;
    static constexpr int kLastToolCommand = 1309;
    static constexpr int kMove = 1300;
    static constexpr int kRotate = 1301;
    static constexpr int kScale = 1302;
    static constexpr int kPan = 1303;
    static constexpr int kZoom = 1304;
    static constexpr int kOrbit = 1305;

    // The cursor of an add tool that draws none of its own: the application's add cursor.
    static constexpr int kAddCursor = 14;

    // A row of the button table with the class ids registered now; 0 for none. The cursor is an add tool's (an
    // index in the application's cursor table); 0 for the rows of other commands.
    struct ButtonRow
    {
        int command = 0;
        int toolClass = 0;
        int objectClass = 0;
        int image = -1;
        int cursor = 0;
        // The default list of the object class: a ClassIds variable (its address keys the class's list); null
        // where the row adds no object.
        const int* objectClassVariable = nullptr;
    };

    // The 49 rows, in the frame's order.
    static std::vector<ButtonRow> ButtonTable();
    // The row of a tool class, or of a command; false (row untouched) when none has it, and for the id 0.
    static bool FindRowOfTool(int toolClass, ButtonRow& row);
    static bool FindRowOfCommand(int command, ButtonRow& row);
    // The tool class of an add command (0 for any other id).
    static int AddToolOf(int command);
    // Whether the id is one of the add commands.
    static bool IsAddCommand(int command) { return command >= kFirstAddCommand && command <= kLastAddCommand; }
};
