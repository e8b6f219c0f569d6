#pragma once
// tshark as the peer: runs it over a capture and reads its PDML output (one XML element per line)
// into the fields of each packet, with the protocol each field belongs to and its nesting depth.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tovik::test {

struct PdmlField {
    std::string proto;      // the protocol element the field is in ("lapd", "q931", ...)
    int depth = 0;          // 0 for a direct child of the protocol
    std::string name;
    std::string show;
    std::string showname;
    int pos = -1;
    int size = 0;
};

struct PdmlPacket {
    std::vector<std::string> protos;  // in the order tshark dissected them
    std::vector<PdmlField> fields;

    bool Has(const std::string& proto) const;
    const PdmlField* First(const std::string& name) const;
};

// The path of tshark, or nothing when it is not installed.
std::optional<std::string> FindTshark();

// tshark -r capture -T pdml; nothing when tshark fails.
std::optional<std::vector<PdmlPacket>> RunTsharkPdml(const std::string& tshark, const std::filesystem::path& capture);

// Parses PDML text (exposed for the parser's own check).
std::vector<PdmlPacket> ParsePdml(const std::string& text);

}  // namespace tovik::test
