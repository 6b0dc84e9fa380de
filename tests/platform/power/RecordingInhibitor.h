#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/power/ScreenSaverInhibitor.h"

// An inhibitor that records its calls ("inhibit", "release") into a journal
// the test keeps, so the journal outlives the guard that owns the inhibitor.
class RecordingInhibitor : public ScreenSaverInhibitor
{
public:
    explicit RecordingInhibitor(std::shared_ptr<std::vector<std::string>> calls) : journal(std::move(calls)) {}

    void Inhibit() override { journal->push_back("inhibit"); }
    void Uninhibit() override { journal->push_back("release"); }

private:
    std::shared_ptr<std::vector<std::string>> journal;
};
