/*
 * Builds two compile-time tables of AVX2 span routines, full and short, indexed by SpanKind, and
 * hands out entries after a run-time processor check. A null result means the caller needs another
 * form.
 */
#include "engine/soft/SoftSpansFast.h"

#include "engine/soft/SoftSpansAvx2.h"

#include <array>
#include <utility>

#ifdef BRELLOW_SPAN_BLOCKS

// The AVX2 forms (SoftSpansAvx2.h), chosen at run time.

namespace {

using SpanBlocks::FastSpan;

template <int K, bool Short>
constexpr SpanRoutine FastOrNone()
{
    // The discarded branch keeps FastSpan from being instantiated for masked kinds, which would
    // trip the static_assert in Block.
    if constexpr (kSpanTraits[K].mask)
        return nullptr;
    else
        return &FastSpan<K, Short>;
}

template <bool Short, int... K>
constexpr std::array<SpanRoutine, sizeof...(K)> MakeFastTable(std::integer_sequence<int, K...>)
{
    return {FastOrNone<K, Short>()...};
}

constexpr auto kFastSpans = MakeFastTable<false>(std::make_integer_sequence<int, kSpanKindCount>{});
constexpr auto kShortFastSpans = MakeFastTable<true>(std::make_integer_sequence<int, kSpanKindCount>{});

bool HasAvx2()
{
    // Asked once, on the first call; later calls reuse the answer.
    static const bool available = __builtin_cpu_supports("avx2");
    return available;
}

} // namespace

SpanRoutine GetFastSpanRoutine(SpanKind kind)
{
    const int k = static_cast<int>(kind);
    // SpanKind::Count is a possible argument and would index one past the table.
    if (k < 0 || k >= kSpanKindCount || !HasAvx2())
        return nullptr;
    return kFastSpans[static_cast<size_t>(k)];
}

SpanRoutine GetShortFastSpanRoutine(SpanKind kind)
{
    const int k = static_cast<int>(kind);
    if (k < 0 || k >= kSpanKindCount || !HasAvx2())
        return nullptr;
    return kShortFastSpans[static_cast<size_t>(k)];
}

#else

SpanRoutine GetFastSpanRoutine(SpanKind)
{
    return nullptr;
}

SpanRoutine GetShortFastSpanRoutine(SpanKind)
{
    return nullptr;
}

#endif
