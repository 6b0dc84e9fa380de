#pragma once

#include "app/shell/AppCommands.h"

// The Walkthrough command (View > "Liveview Walkthrough...", Ctrl+Enter and the view's Walkthrough tab): the
// walkthrough settings over the main frame, and on OK the walkthrough starts. It runs with a landscape, outside the
// walkthrough; its item and tab show checked while the walkthrough runs.
class WalkthroughCommand : public AppCommands::Handler
{
public:
    void Execute(int id) override;
    AppCommands::State StateOf(int id, const AppCommands::Context& context) override;
    // Installs the one handler of the command (again: nothing changes).
    static void Install();
};
