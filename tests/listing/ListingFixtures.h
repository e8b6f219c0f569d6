#pragma once
// Runs the listings over trace logs built in memory and hands back what they wrote, with plain
// line feeds (the text mode of the files is tested on its own), plus the expected files.

#include "tests/support/TraceBytes.h"
#include "listing/ExtendedListing.h"

#include <filesystem>
#include <string>

namespace tovik::test {

struct ListingRun {
    bool succeeded = false;                   // the text listing
    listing::ExtendedOutcome extended = listing::ExtendedOutcome::NotRun;
    std::string text;
};

ListingRun RunTextListing(const Bytes& log);
ListingRun RunExtendedListing(const Bytes& log);

// What follows the listing's head (header line, banner, empty line, column header, separator).
std::string TextEntries(const Bytes& log);
// What follows the extended listing's head (header line, banner, empty line).
std::string ExtendedEntries(const Bytes& log);
// The extended entry of one record (its bytes as TraceBytes builds them).
std::string ExtendedEntry(const Bytes& record);

std::string WithCarriageReturns(const std::string& text);

// An expected file of tests/listing/golden. With TOVIK_UPDATE_GOLDEN set, CompareWithGolden
// writes the file instead and fails, so that a rewritten file is read before it counts.
std::filesystem::path GoldenPath(const std::string& name);
void CompareWithGolden(const std::string& actual, const std::string& name);

}  // namespace tovik::test
