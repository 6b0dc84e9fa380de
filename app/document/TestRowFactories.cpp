/*
 * Keeps one map from class name to maker, which Register edits and Find reads.
 */
#include "app/document/TestRowFactories.h"

#include <map>

namespace {

std::map<std::string, TestRowFactories::Factory, std::less<>>& Makers()
{
    // Built on first use, so registering during another file's static initialisation finds it
    // ready.
    static std::map<std::string, TestRowFactories::Factory, std::less<>> makers;
    return makers;
}

} // namespace

void TestRowFactories::Register(std::string_view className, Factory factory)
{
    if (factory)
        Makers()[std::string(className)] = std::move(factory);
    else if (auto found = Makers().find(className); found != Makers().end())
        Makers().erase(found);
}

const TestRowFactories::Factory* TestRowFactories::Find(std::string_view className)
{
    const auto found = Makers().find(className);
    // Points into the map, so it holds only until that entry is erased.
    return found == Makers().end() ? nullptr : &found->second;
}
