#pragma once
// The extended listing: every trace record in full, laid out from the raw record. ASCII records
// show their text, opaque records a hex dump, D-channel frames the LAPD summary, the Q.931 message,
// a dump of the frame and one line per information element, all from the one frame decode and its
// tables that the record objects use. Each entry is built in a buffer of 5000 characters and
// written in one write; the file is written unbuffered and in text mode, next to a text listing.

#include "listing/ListingSink.h"
#include "listing/RecordSelection.h"
#include "platform/LineLayout.h"
#include "trace/FrameDecode.h"
#include "tracefile/ReadProgress.h"
#include "tracefile/RecordReader.h"
#include "tracefile/TraceFormat.h"

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>

namespace tovik::listing {

enum class ExtendedOutcome {
    NotRun,     // the text listing before it failed
    Complete,
    Truncated,  // an entry did not fit its buffer: the entries before it are kept; a success
    Failed,     // shown; the file of the export is deleted
    Cancelled,  // its progress asked to stop; nothing shown, the file of the export is deleted
};

// Named after the text listing: the extension of its file name replaced by ".ext", or ".ext"
// appended to a file name without one.
std::string ExtendedListingPath(const std::string& textListingPath);

// Builds the entries of the extended listing one at a time, reusing its buffers.
class ExtendedEntryBuilder {
public:
    ExtendedEntryBuilder();

    // Lays out the entry of a validated record; false when it does not fit the entry buffer.
    bool Build(const tracefile::RecordView& record);
    std::string_view Entry() const { return m_entry.View(); }

private:
    platform::LineBuffer m_entry;
    trace::FrameDecode m_decode;
};

// Writes the extended listing of the trace log read from input (at its start) into sink. A broken
// rule is shown with the extended export's message (Failed); an entry that does not fit is shown
// and ends the listing (Truncated). A sink that fails gives Failed without a message: the caller
// knows where it writes. A stop that progress asks for gives Cancelled.
ExtendedOutcome WriteExtendedListing(std::FILE* input, ListingSink& sink, tracefile::ReadProgress* progress = nullptr,
                                     const RecordSelection& selection = {});
// The same from a whole trace log in memory that passed the text listing's rules (which include
// the extended listing's): only an entry that does not fit, or the sink, can fail.
ExtendedOutcome WriteExtendedListing(const tracefile::CheckedTraceLog& log, ListingSink& sink,
                                     const RecordSelection& selection = {});

// The extended export: creates the ".ext" file next to textListingPath (replacing it) and writes
// the listing of input, which is positioned at its start. The caller keeps input open and closes it.
ExtendedOutcome ExportExtendedListing(std::FILE* input, const std::string& textListingPath,
                                      tracefile::ReadProgress* progress = nullptr);

}  // namespace tovik::listing
