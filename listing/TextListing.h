#pragma once
// The text listing of a trace log: the log's header text, a banner, the column header and one
// entry per record with the record objects' summary texts in fixed columns. Stored in text mode;
// a complete listing gets the extended listing written next to it.

#include "listing/ExtendedListing.h"
#include "listing/ListingSink.h"
#include "listing/RecordSelection.h"
#include "tracefile/ReadProgress.h"
#include "tracefile/RecordReader.h"

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>

namespace tovik::listing {

struct ListingOptions {
    // The capture file of a closing adapter document is converted: it goes once the listing is
    // complete. A trace log listed on request is always kept.
    bool deleteInputOnSuccess = false;
    // Learns how far the export has come (the text listing, then the extended listing, each over
    // the whole trace log) and may cancel it: then both outputs are deleted, the input is kept and
    // the export gives false without a message.
    platform::ProgressCallback progress = nullptr;
};

// Writes the text listing of the trace log read from input (at its start) into sink. A broken
// rule is shown with the text export's message and gives false; the entries before it stay in the
// sink. A sink that fails gives false without a message: the caller knows where it writes. With
// progress, a stop it asks for gives false too (progress->Stopped() tells).
bool WriteTextListing(std::FILE* input, ListingSink& sink, tracefile::ReadProgress* progress = nullptr,
                      const RecordSelection& selection = {});
// The same from a whole trace log in memory that passed the text listing's rules: nothing can fail
// but the sink.
bool WriteTextListing(const tracefile::CheckedTraceLog& log, ListingSink& sink, const RecordSelection& selection = {});

// The text export: writes the listing output (replacing it), then the extended listing next to
// it. Any failure of the listing is shown, its output deleted and the input kept; the extended
// listing's outcome goes to extended and does not change the result.
bool ExportTextListing(const std::string& input, const std::string& output, const ListingOptions& options = {},
                       ExtendedOutcome* extended = nullptr);

}  // namespace tovik::listing
