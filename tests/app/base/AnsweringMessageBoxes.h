#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>

#include "app/base/MessageBoxHost.h"

// The program's message boxes in a test: each is answered by the test's function of the text, the type and the
// parent; the caption of the last one is kept (empty: the program's name).
class AnsweringMessageBoxes : public MessageBoxHost
{
public:
    using Answer = std::function<int(const std::string& text, uint32_t type, QWidget* parent)>;

    explicit AnsweringMessageBoxes(Answer testAnswer) : answer(std::move(testAnswer)) {}
    int ShowMessage(const std::string& text, uint32_t type, QWidget* parent) override
    {
        lastCaption.clear();
        return answer(text, type, parent);
    }
    int ShowCaptionedMessage(const std::string& text, const std::string& caption, uint32_t type,
                             QWidget* parent) override
    {
        lastCaption = caption;
        return answer(text, type, parent);
    }

    std::string lastCaption;

private:
    Answer answer;
};
