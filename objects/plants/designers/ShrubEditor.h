#pragma once

#include "objects/plants/designers/TreeEditor.h"

// A tree designer that starts from the shrub folders' bark, branches and leaves: it grows, saves, loads, draws,
// exports and edits exactly as a tree designer (every numeric parameter starts with the tree's values), under its
// own name, title and class, and is found by everything that looks for tree designers.
class ShrubEditor : public TreeEditor
{
public:
    static constexpr int kPropShrubTitle = 57;
    static constexpr int kShrubNameStringId = 1645;
    static constexpr const char* kShrubDataFolder = "data\\shrub\\";

    explicit ShrubEditor(const ObjectHandle& ownHandle);

    BRELLOW_CLASS(ShrubEditor, TreeEditor);

    static void InitClass();
    static PropList& DefaultProps() { return DefaultPropsOf(ClassIds::ShrubEditor); }

protected:
    int GetTitleId() const override { return kPropShrubTitle; }
    int GetNameStringId() const override { return kShrubNameStringId; }
    const char* GetDataFolder() const override { return kShrubDataFolder; }
};
