#pragma once
// What a document tells its views when it calls UpdateAllViews(sender, hint, value).

#include <cstdint>

namespace tovik::docview {

using UpdateHint = std::uint32_t;
// A record index or a tree item's data; negative values occur (an empty hex view).
using HintValue = std::int64_t;

inline constexpr UpdateHint kHintFirstFill = 0;         // the first update of a new view
inline constexpr UpdateHint kHintListSelection = 0x20;  // value: the selected record index
inline constexpr UpdateHint kHintTreeSelection = 0x80;  // value: the selected tree item's data
inline constexpr UpdateHint kHintTraceRestarted = 0x200;  // a trace was started again over records
inline constexpr UpdateHint kHintRecordAppended = 0x800;  // value: the new record's index

}  // namespace tovik::docview
