#pragma once

// The Tools menu's import wizards: Material Import (3203), Model Import (3204) and Picture Import (3205), each run
// modally over the main frame.
namespace ImportCommands {
constexpr int kMaterialImport = 3203;
constexpr int kModelImport = 3204;
constexpr int kPictureImport = 3205;

void Install();
// The wizards (the commands' actions).
void RunMaterialImportWizard();
void RunModelImportWizard();
void RunPictureImportWizard();
} // namespace ImportCommands
