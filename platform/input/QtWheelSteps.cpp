/*
 * Gathers wheel deltas, multiplied by the lines per notch, in one signed sum and pays out whole
 * lines from it. The scroll setting is shared by the whole process, while the sum belongs to each
 * object.
 */
#include "platform/input/QtWheelSteps.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <utility>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QStyleHints>

namespace {

QtWheelSteps::ScrollLinesQuery& InstalledQuery()
{
    static QtWheelSteps::ScrollLinesQuery query;
    return query;
}

} // namespace

uint32_t QtWheelSteps::ScrollLines()
{
    if (const ScrollLinesQuery& query = InstalledQuery())
        return query();
    // A negative setting becomes 0 here; cast directly, -1 would turn into kPageScroll.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return static_cast<uint32_t>(std::max(0, QGuiApplication::styleHints()->wheelScrollLines()));
    return 3;
}

QtWheelSteps::ScrollLinesQuery QtWheelSteps::SetScrollLinesQuery(ScrollLinesQuery query)
{
    return std::exchange(InstalledQuery(), std::move(query));
}

bool QtWheelSteps::Take(int32_t delta, uint32_t scrollLines, int32_t& lines)
{
    lines = 0;
    if (delta == 0)
        return false;
    if (scrollLines == kPageScroll) {
        carried = 0;
        lines = delta > 0 ? kPageLines : -kPageLines;
        return true;
    }
    // A turn the other way starts afresh.
    if ((carried > 0 && delta < 0) || (carried < 0 && delta > 0))
        carried = 0;
    const int64_t perNotch = int64_t{kNotch} * scrollLines;
    carried += int64_t{delta} * scrollLines;
    // With 3 lines a notch is worth 360: deltas of 30 add up to 90, 180 and 270, and the fourth
    // reaches it. A setting of 0 keeps nothing.
    if (perNotch == 0 || std::llabs(carried) < perNotch) {
        if (perNotch == 0)
            carried = 0;
        return false;
    }
    // Division truncates toward zero, so the rest keeps its sign: a delta of 150 with 3 lines
    // gives 450, thus 3 lines and 90 carried.
    const int64_t whole = carried / kNotch;
    carried -= whole * kNotch;
    lines = static_cast<int32_t>(
        std::clamp<int64_t>(whole, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
    return lines != 0;
}
