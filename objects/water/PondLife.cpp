/*
 * Instantiates the maker's seam once and supplies its default, which makes no list.
 */
#include "objects/water/PondLife.h"

template class Seam<PondLifeMaker>;

PondLife::~PondLife() = default;

std::unique_ptr<PondLife> PondLifeMaker::MakeLife(Pond&)
{
    return nullptr;
}
