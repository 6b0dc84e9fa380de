#pragma once

// The main frame's wizard commands: Pond Wizard (3141), House Wizard (3142) and Landscape Wizard (3143, which asks
// first whether to save the landscape it replaces).
namespace WizardCommands {
constexpr int kPondWizard = 3141;
constexpr int kHouseWizard = 3142;
constexpr int kLandscapeWizard = 3143;

void Install();
// The wizards, run modally over the main frame (the commands' actions).
void RunPondWizard();
void RunHouseWizard();
void RunLandscapeWizard();
} // namespace WizardCommands
