/*
 * Finds tshark on the search path, runs it through a shell pipe and turns its PDML text into
 * packets that tests can query. RunTsharkPdml collects the whole output before handing it to
 * ParsePdml, a line scanner rather than an XML parser: it relies on one element per line and keeps
 * the current protocol and field depth between lines. Attribute values are cut out of each line
 * and unescaped before they are stored.
 */
#include "tests/interop/TsharkPdml.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string_view>
#include <unistd.h>

namespace tovik::test {
namespace {

// Decodes in a single pass, so decoded text is never decoded again: "&amp;lt;" becomes "&lt;", not
// "<".
std::string Unescape(std::string_view text)
{
    static constexpr std::pair<std::string_view, char> kEntities[] = {
        {"&lt;", '<'}, {"&gt;", '>'}, {"&amp;", '&'}, {"&quot;", '"'}, {"&apos;", '\''}};
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        bool replaced = false;
        if (text[i] == '&') {
            for (auto [entity, character] : kEntities) {
                if (text.substr(i, entity.size()) == entity) {
                    out += character;
                    i += entity.size();
                    replaced = true;
                    break;
                }
            }
        }
        // An ampersand that starts none of the five entities is copied as it stands, numeric
        // references included.
        if (!replaced)
            out += text[i++];
    }
    return out;
}

std::optional<std::string> Attribute(std::string_view line, std::string_view name)
{
    // The leading space and the =" make the whole attribute name match; without the space, "name"
    // would also be found inside showname="...".
    const std::string key = " " + std::string(name) + "=\"";
    const std::size_t at = line.find(key);
    if (at == std::string_view::npos)
        return std::nullopt;
    const std::size_t begin = at + key.size();
    const std::size_t end = line.find('"', begin);
    if (end == std::string_view::npos)
        return std::nullopt;
    return Unescape(line.substr(begin, end - begin));
}

// The fallback covers a missing or empty attribute; text that does not start with a number gives 0
// through atoi.
int NumberAttribute(std::string_view line, std::string_view name, int fallback)
{
    const auto text = Attribute(line, name);
    return text && !text->empty() ? std::atoi(text->c_str()) : fallback;
}

}  // namespace

bool PdmlPacket::Has(const std::string& proto) const
{
    for (const std::string& p : protos)
        if (p == proto)
            return true;
    return false;
}

// The pointer refers into fields, so it is valid only while the packet lives and that vector is
// unchanged; nullptr means no field has the name.
const PdmlField* PdmlPacket::First(const std::string& name) const
{
    for (const PdmlField& field : fields)
        if (field.name == name)
            return &field;
    return nullptr;
}

std::vector<PdmlPacket> ParsePdml(const std::string& text)
{
    std::vector<PdmlPacket> packets;
    std::istringstream lines(text);
    std::string line;
    std::string proto;
    int depth = 0;
    while (std::getline(lines, line)) {
        std::string_view trimmed(line);
        // A blank line yields npos, which min turns into the full length, leaving an empty view
        // that matches no element.
        trimmed.remove_prefix(std::min(trimmed.find_first_not_of(' '), trimmed.size()));
        const bool selfClosing = trimmed.ends_with("/>");
        if (trimmed.starts_with("<packet>")) {
            packets.emplace_back();
        } else if (trimmed.starts_with("<proto ") && !packets.empty()) {
            const std::string name = Attribute(trimmed, "name").value_or("");
            packets.back().protos.push_back(name);
            if (!selfClosing) {  // a self-closing one (a marker inside another) holds no fields
                proto = name;
                depth = 0;
            }
        } else if (trimmed.starts_with("</proto>")) {
            proto.clear();
        } else if (trimmed.starts_with("<field ") && !packets.empty()) {
            PdmlField field;
            field.proto = proto;
            field.depth = depth;
            field.name = Attribute(trimmed, "name").value_or("");
            field.show = Attribute(trimmed, "show").value_or("");
            field.showname = Attribute(trimmed, "showname").value_or("");
            field.pos = NumberAttribute(trimmed, "pos", -1);
            field.size = NumberAttribute(trimmed, "size", 0);
            packets.back().fields.push_back(std::move(field));
            // Raised only after the field is stored, so the parent keeps its own depth: an open
            // field at 0 gives its children 1, and its closing tag brings the count back to 0.
            if (!selfClosing)
                ++depth;
        } else if (trimmed.starts_with("</field>")) {
            --depth;
        }
    }
    return packets;
}

std::optional<std::string> FindTshark()
{
    const char* path = std::getenv("PATH");
    std::string_view directories = path ? path : "/usr/bin:/bin";
    while (!directories.empty()) {
        const std::size_t end = directories.find(':');
        const std::string candidate = std::string(directories.substr(0, end)) + "/tshark";
        if (::access(candidate.c_str(), X_OK) == 0)
            return candidate;
        // Without a further colon this was the last directory, and the empty view ends the loop.
        directories = end == std::string_view::npos ? std::string_view() : directories.substr(end + 1);
    }
    return std::nullopt;
}

std::optional<std::vector<PdmlPacket>> RunTsharkPdml(const std::string& tshark, const std::filesystem::path& capture)
{
    // Default preferences only (no configuration directory), so a user's Wireshark settings cannot
    // change the reading.
    const std::string command = "WIRESHARK_CONFIG_DIR=/nonexistent '" + tshark + "' -n -r '" + capture.string() +
                                "' -T pdml 2>/dev/null";
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> pipe(::popen(command.c_str(), "r"), &::pclose);
    if (!pipe)
        return std::nullopt;
    std::string text;
    char buffer[65536];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe.get()))
        text.append(buffer, n);
    // Release hands the pipe over so that the deleter does not close it a second time; closing by
    // hand is what yields the exit status. A nonzero status discards all output, even packets
    // already read.
    if (::pclose(pipe.release()) != 0)
        return std::nullopt;
    return ParsePdml(text);
}

}  // namespace tovik::test
