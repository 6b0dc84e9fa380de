#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>

#include "app/base/MessageBoxHost.h"

// The program's message boxes in a test: each is answered by the test's function of the text, the type and the
// parent.
class AnsweringMessageBoxes : public MessageBoxHost
{
public:
    using Answer = std::function<int(const std::string& text, uint32_t type, QWidget* parent)>;

    explicit AnsweringMessageBoxes(Answer testAnswer) : answer(std::move(testAnswer)) {}
    int ShowMessage(const std::string& text, uint32_t type, QWidget* parent) override
    {
        return answer(text, type, parent);
    }

private:
    Answer answer;
};
