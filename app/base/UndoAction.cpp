/*
 * Base part of an undo step, whose name is fixed at construction from a string resource.
 */
#include "app/base/UndoAction.h"

#include "core/text/StringResource.h"

UndoAction::UndoAction(int nameId) : name(NameFromString(nameId)) {}

UndoAction::~UndoAction() = default;

bool UndoAction::ModifiesScene() const
{
    return true;
}

std::string UndoAction::NameFromString(int nameId)
{
    std::string text = StringResourceFirstLine(nameId);
    // "Move (all)" becomes "Move"; a bracket without a space before it stays.
    const size_t cut = text.find(" (");
    if (cut != std::string::npos)
        text.erase(cut);
    return text;
}
