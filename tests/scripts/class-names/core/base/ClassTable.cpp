#include "core/base/ClassTable.h"

// A row whose name is not its variable's.
ClassTableEntry entries[] = {
    {"Control", ClassIds::Control}, {"Object", ClassIds::Object}, {"Grup", ClassIds::Group}, {"Fence", ClassIds::Fence},
    {"Hedge", ClassIds::Hedge},     {"Patio", ClassIds::Patio},   {"Deck", ClassIds::Deck},
};
