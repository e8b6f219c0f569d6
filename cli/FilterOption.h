#pragma once
// The --filter EXPR option of list, decode and records: the expression compiled once, and the
// records of a log it selects. A record's call is known when it is read (calls are put together
// record by record), so call=N works while reading.

#include "cli/Arguments.h"
#include "cli/Commands.h"

#include "analysis/TraceAnalysis.h"
#include "analysis/TraceFilter.h"
#include "tracefile/RecordReader.h"

#include <cstdio>
#include <optional>
#include <string_view>
#include <cstdint>
#include <span>
#include <vector>

namespace tovik::cli {

inline constexpr OptionSpec kFilterOption{"--filter", true};

// The filter given (one that passes everything without the option); none after a usage error
// that shows the expression, where it goes wrong and why (status is then set).
std::optional<analysis::TraceFilter> FilterFromArguments(const Arguments& arguments, const CommandIo& io,
                                                         std::string_view who, const char* usage, int& status);

// Reads the records of a whole log in memory as a reader of that kind reads them and says of each
// whether the filter takes it. Stops at the first record the reader refuses.
std::vector<bool> SelectRecords(std::span<const std::uint8_t> log, tracefile::ReaderKind kind,
                                const analysis::TraceFilter& filter);

}  // namespace tovik::cli
