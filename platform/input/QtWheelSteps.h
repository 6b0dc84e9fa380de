#pragma once

#include <cstdint>
#include <functional>

// Turns wheel events into lines to scroll, one object per window: a notch
// (a delta of 120) scrolls the desktop's number of lines, and with page
// scrolling set (all bits of the setting) every event scrolls 10 lines in its
// direction. Touchpads send deltas below a notch: their sum is carried from
// event to event, and lines are given once a whole notch has gathered (four
// deltas of 30 with 3 lines give one call with 3; a single one gives none).
// The walkthrough window and the viewport share this rule.
class QtWheelSteps
{
public:
    static constexpr int32_t kNotch = 120;
    // The scroll-lines setting that means "a page a notch".
    static constexpr uint32_t kPageScroll = 0xFFFFFFFFu;
    static constexpr int32_t kPageLines = 10;

    // The lines a notch scrolls: the desktop's setting (Qt's style hints; 3
    // without a GUI application), or the installed query's answer.
    static uint32_t ScrollLines();
    using ScrollLinesQuery = std::function<uint32_t()>;
    // Installs a query (empty: the desktop's setting again) and answers the one
    // installed before.
    static ScrollLinesQuery SetScrollLinesQuery(ScrollLinesQuery query);

    // The lines for a wheel event of that delta with that setting: true and
    // the lines (negative when the wheel turned toward the user) when some are
    // due, false when the part of a notch is only carried (or the delta is 0).
    bool Take(int32_t delta, uint32_t scrollLines, int32_t& lines);
    // Forgets what was carried.
    void Reset() { carried = 0; }

private:
    // Delta x lines gathered so far.
    int64_t carried = 0;
};
