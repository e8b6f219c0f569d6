// The real peer: captures exported from the simulator's default scenario, from the trace
// generator and from adversarial frames are read by tshark, and its reading of every frame agrees
// with the trace decoder's, field by field, except where a known difference below says why not.

#include "tests/interop/CaptureFixtures.h"
#include "tests/interop/TsharkPdml.h"
#include "tests/support/TempDir.h"
#include "tests/support/TraceBytes.h"

#include "cli/Commands.h"
#include "interop/PcapExport.h"
#include "interop/PcapImport.h"
#include "platform/Registry.h"
#include "tools/RealisticTrace.h"
#include "trace/FrameDecode.h"
#include "trace/ProtocolTables.h"
#include "tracefile/RecordReader.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <map>
#include <sstream>

namespace tovik::test {
namespace {

// ---- One frame as each side reads it ---------------------------------------------------------

enum Field : std::size_t {
    // These values index Reading and kFieldNames alike. A new field goes before kFieldCount, needs
    // a name at the same place in kFieldNames, and has to be filled by both OurReading and
    // TsharkReading.
    kSide, kSapi, kTei, kCommandResponse, kFrameType, kSendSeq, kRecvSeq, kPollFinal,
    kTeiMessage, kTeiReference, kTeiAction,
    kProtocol, kCallRefFlag, kCallRefValue, kMessage, kElements,
    kFieldCount
};
// Names for failure messages, in the order of Field. The array size comes from kFieldCount, so a
// forgotten name would compile as a null pointer.
constexpr std::array<const char*, kFieldCount> kFieldNames{
    "side", "SAPI", "TEI", "C/R", "frame type", "N(S)", "N(R)", "P/F",
    "TEI message", "TEI reference", "TEI action",
    "protocol discriminator", "call reference flag", "call reference", "message type", "elements"};

using Reading = std::array<std::string, kFieldCount>;  // empty: not read

std::string Number(long value)
{
    // The decoder gives a negative number for what it did not read. That becomes an empty string,
    // the same as a field tshark does not show, so "absent" compares equal on both sides; 127
    // gives "127".
    return value < 0 ? std::string() : std::to_string(value);
}

std::string Hex2(unsigned value)
{
    char text[8];
    // The mask keeps the result at two digits whatever the argument, so 0x1A5 gives "A5".
    std::snprintf(text, sizeof text, "%02X", value & 0xFF);
    return text;
}

std::string ElementList(const std::vector<std::pair<int, unsigned>>& elements)
{
    // Offsets count from the start of the frame. A SETUP with 4 octets of layer 2 and 4 of message
    // header, followed by elements of 5, 3 and 6 octets, gives "8:04 13:18 16:70". Both readers
    // build their lists here, so equal elements give equal text.
    std::string list;
    for (auto [offset, identifier] : elements)
        list += (list.empty() ? "" : " ") + std::to_string(offset) + ":" + Hex2(identifier);
    return list;
}

// Ours: the trace decoder with the option mask the program uses.
Reading OurReading(const trace::FrameDecode& d)
{
    // All strings start empty, so whatever is not assigned below counts as not read.
    Reading r;
    r[kSide] = std::string(d.source);
    r[kSapi] = Number(d.sapi);
    r[kTei] = Number(d.tei);
    // A zero character means that the decoder could not tell command from response.
    r[kCommandResponse] = d.commandResponse ? std::string(1, d.commandResponse) : "";
    r[kFrameType] = std::string(d.frameType);
    r[kSendSeq] = Number(d.sendSeq);
    r[kRecvSeq] = Number(d.recvSeq);
    r[kPollFinal] = d.pollFinal ? std::string(1, d.pollFinal) : "";
    // Set for TEI management frames only, because for others tshark shows no such fields either
    // and a leftover value would be reported as a difference.
    if (d.teiManagement) {
        r[kTeiMessage] = std::string(d.teiMessage);
        r[kTeiReference] = Number(d.teiReference);
        r[kTeiAction] = Number(d.teiAction);
    }
    if (d.hasLayer3) {
        r[kProtocol] = Number(d.protocol);
        // A negative value means the call reference was not read. Its flag is then left empty too,
        // since "0" would claim that it had been seen.
        if (d.callRefValue >= 0) {
            r[kCallRefFlag] = d.callRefFlag ? "1" : "0";
            r[kCallRefValue] = Number(d.callRefValue);
        }
        // The decode result holds a reference to the name; Text turns it into characters.
        const std::string_view name = d.Text(d.messageName);
        // A type the system has no name for reads as no name, as tshark's "Unknown" does.
        if (!name.starts_with("Reserved L3 msg"))
            r[kMessage] = std::string(name);
        std::vector<std::pair<int, unsigned>> elements;
        for (const trace::ElementDecode& element : d.elements)
            elements.emplace_back(static_cast<int>(element.offset), element.identifier);
        r[kElements] = ElementList(elements);
    }
    return r;
}

const std::string* Show(const PdmlPacket& packet, const std::string& name)
{
    // Gives null when tshark did not show the field, so callers can tell "not shown" from an empty
    // value. The pointer leads into the packet and must not outlive it.
    const PdmlField* field = packet.First(name);
    return field ? &field->show : nullptr;
}

long ParseNumber(const std::string& text)
{
    // Base 0 lets one function take both ways tshark writes numbers. Text without digits gives 0.
    return std::strtol(text.c_str(), nullptr, 0);  // decimal, or hex with 0x
}

// The name after prefix in a showname, up to a comma or " (": "func=RR, N(R)=1 (0x0201)" gives RR.
std::string NameBetween(const std::string& showname, const std::string& prefix)
{
    const std::size_t at = showname.find(prefix);
    // A missing prefix gives an empty name, which counts as not read.
    if (at == std::string::npos)
        return "";
    const std::size_t begin = at + prefix.size();
    // npos is the largest size_t, so min picks whichever end mark exists. For "func=RR, N(R)=1
    // (0x0201)" begin is 5, the comma at 7 comes before the " (", and "RR" is left. With neither
    // mark the rest of the text is taken.
    const std::size_t end = std::min(showname.find(" (", begin), showname.find(',', begin));
    return showname.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
}

// Theirs: tshark's fields, in the same terms.
Reading TsharkReading(const PdmlPacket& p, const Bytes& frame)
{
    Reading r;
    // Null when tshark could make nothing of the frame, for instance when it is shorter than its
    // address. The side stays empty then, and so does what is derived from it.
    const std::string* direction = Show(p, "lapd.direction");
    if (direction)
        r[kSide] = *direction == "0" ? "TE" : "NT";  // 0 user to network, 1 network to user
    if (const std::string* sapi = Show(p, "lapd.sapi"))
        r[kSapi] = *sapi;
    if (const std::string* tei = Show(p, "lapd.tei"))
        r[kTei] = *tei;

    const PdmlField* control = p.First("lapd.control");
    const std::string* frameFormat = Show(p, "lapd.control.ftype");  // 0 I, 1 S, 3 U
    const bool iFrame = frameFormat && ParseNumber(*frameFormat) == 0;
    const std::string* poll = Show(p, "lapd.control.p");
    const std::string* final = Show(p, "lapd.control.f");
    // Command or response: an S or U frame's control field says it by Poll or Final and by its
    // command or response modifier; for I frames (always shown with Poll) it is the dissector's
    // rule on the C/R bit and the direction.
    if (!iFrame && (poll || p.First("lapd.control.u_modifier_cmd")))
        r[kCommandResponse] = "C";
    else if (!iFrame && (final || p.First("lapd.control.u_modifier_resp")))
        r[kCommandResponse] = "R";
    else if (direction && Show(p, "lapd.cr"))
        r[kCommandResponse] = (*direction == "0") == (*Show(p, "lapd.cr") == "0") ? "C" : "R";
    if (control) {
        // A two-octet control field is shown with its first octet in the low half: RR with N(R) =
        // 1 is octets 01 02 and value 0x0201. P/F is the lowest bit of the second octet and
        // therefore 0x0100, while in a one-octet field it is 0x10: 0x7F has it, 0x6F does not.
        const long value = ParseNumber(control->show);
        r[kFrameType] = iFrame ? "I" : NameBetween(control->showname, "func=");
        if (r[kFrameType] == "Unknown")  // no name, as the system's empty frame type
            r[kFrameType].clear();
        if (poll || final)
            r[kPollFinal] = (poll ? *poll : *final) == "1" ? "1" : "0";
        else  // an unset P/F is not always shown: read it from the control field (16 bits for I and S)
            r[kPollFinal] = (value & (control->size == 2 ? 0x0100 : 0x10)) ? "1" : "0";
    }
    if (const std::string* ns = Show(p, "lapd.control.n_s"))
        r[kSendSeq] = *ns;
    if (const std::string* nr = Show(p, "lapd.control.n_r"))
        r[kRecvSeq] = *nr;

    if (const std::string* message = Show(p, "tei.msg")) {
        // The number is turned into text by the decoder's own table, so a difference here means
        // that another message type was read, not that two programs spell it differently.
        r[kTeiMessage] = std::string(trace::TeiMessageName(static_cast<unsigned>(ParseNumber(*message))));
        if (const std::string* reference = Show(p, "tei.reference"))
            r[kTeiReference] = *reference;
        if (const std::string* action = Show(p, "tei.action"))
            r[kTeiAction] = *action;
    }

    // Only frames tshark dissected as Q.931 get layer 3 fields. For others they stay empty, and a
    // layer 3 that the system did read must be explained by a known difference.
    if (p.Has("q931")) {
        // The text may be hexadecimal, so it goes through a number to match the decimal "8" of
        // OurReading.
        if (const std::string* disc = Show(p, "q931.disc"))
            r[kProtocol] = std::to_string(ParseNumber(*disc));
        if (const std::string* flag = Show(p, "q931.call_ref_flag"))
            r[kCallRefFlag] = *flag;
        // With length 0 there is no value field to read, but the system shows flag and value as 0,
        // so both are filled in by hand.
        if (const std::string* length = Show(p, "q931.call_ref_len"); length && *length == "0")
            r[kCallRefFlag] = "0", r[kCallRefValue] = "0";  // the dummy call reference
        if (const std::string* value = Show(p, "q931.call_ref")) {
            // The value comes as hex octets that may be parted by colons; "7f:ff" becomes "7fff".
            std::string digits;
            for (char c : *value)
                if (c != ':')
                    digits += c;
            // The remainder after each octet keeps the number small, so even a 15-octet reference
            // cannot overflow a long. FF FF FF goes 255, 65535, 16777215, and the last is cut to
            // 77215.
            long reduced = 0;  // reduced octet by octet, as the system shows it
            for (std::size_t i = 0; i + 2 <= digits.size(); i += 2)
                reduced = (reduced * 256 + std::strtol(digits.substr(i, 2).c_str(), nullptr, 16)) % 100000;
            r[kCallRefValue] = std::to_string(reduced);
        }
        // tshark's "Unknown" is left as an empty name, in step with the reserved names that
        // OurReading drops.
        if (const PdmlField* type = p.First("q931.message_type")) {
            const std::string name = NameBetween(type->showname, "Message type: ");
            if (!name.starts_with("Unknown"))
                r[kMessage] = name;
        }
        // The elements: every item directly under Q.931 after the message type, by its first octet.
        std::vector<std::pair<int, unsigned>> elements;
        // The discriminator and the call reference are top-level items as well. They come before
        // the message type, and the flag keeps them out of the element list.
        bool afterType = false;
        for (const PdmlField& field : p.fields) {
            // Items at a greater depth are the contents of an element and would be listed as
            // elements of their own.
            if (field.proto != "q931" || field.depth != 0)
                continue;
            if (field.name == "q931.message_type") {
                afterType = true;
                continue;
            }
            // Names that begin with _ws. are Wireshark's own remarks, such as a malformed note,
            // and stand for no octets of an element. The range check has to come before pos is
            // used to index the frame.
            if (afterType && !field.name.starts_with("_ws.") && field.pos >= 0 &&
                static_cast<std::size_t>(field.pos) < frame.size())
                elements.emplace_back(field.pos, frame[static_cast<std::size_t>(field.pos)]);
        }
        r[kElements] = ElementList(elements);
    }
    return r;
}

// ---- Known differences -------------------------------------------------------------------------

struct FrameCase {
    // All five members are references to objects of the comparing loop, so a FrameCase must not be
    // kept beyond the frame it was made for.
    const Bytes& frame;
    const trace::FrameDecode& ours;
    const Reading& ourReading;
    const Reading& theirReading;
    const PdmlPacket& theirs;

    std::size_t Size() const { return frame.size(); }
    // Past the end this gives -1, which equals no octet. The rules can therefore ask for octet 2
    // of a one-octet frame without checking the size first.
    int Octet(std::size_t i) const { return i < frame.size() ? frame[i] : -1; }
    bool Malformed() const { return theirs.Has("_ws.malformed"); }
    // The message type octet of a Q.931 message; -1 when there is none.
    int MessageTypeOctet() const
    {
        // Only discriminator 0x08 has a header laid out in this way.
        if (!ours.hasLayer3 || ours.protocol != 0x08)
            return -1;
        const int callRefLength = Octet(ours.layer3Offset + 1);
        // The type follows the discriminator, the length octet and the reference itself. With 08
        // 01 05 05 at offset 4 the length is 1 and the type is at 4 + 2 + 1 = 7. The mask drops
        // the upper half of the length octet, so 0x21 also means one octet.
        return callRefLength < 0 ? -1 : Octet(ours.layer3Offset + 2 + (callRefLength & 0x0F));
    }
};

// One entry excuses the listed fields of a frame when applies says so. The reason is also the key
// under which hits are counted, so no two entries may share a text. applies is a plain function
// pointer, and its lambda can capture nothing.
struct KnownDifference {
    std::vector<Field> fields;
    const char* reason;
    bool (*applies)(const FrameCase&);
};

const std::vector<Field> kTeiFields{kTeiMessage, kTeiReference, kTeiAction};
// This list and the next must stay defined above kKnownDifferences. That table copies them when it
// is initialised, and objects in one source file are initialised in the order of their
// definitions.
const std::vector<Field> kLayer3Fields{kProtocol, kCallRefFlag, kCallRefValue, kMessage, kElements};
const std::vector<Field> kTeiAndLayer3Fields{kTeiMessage, kTeiReference, kTeiAction, kProtocol,
                                             kCallRefFlag, kCallRefValue, kMessage, kElements};

// Where tshark and the system legitimately read a frame differently. Every entry is met by the
// adversarial frames; the simulator's and the generator's traffic meets only the first.
const KnownDifference kKnownDifferences[] = {
    {{kFrameType},
     "The system spells SABME \"SABE\" (four letters); tshark writes SABME.",
     [](const FrameCase& c) { return c.ours.frameType == "SABE"; }},
    {{kFrameType},
     "Control octets LAPD does not define (HDLC's SREJ, SABM, SNRM, SIM, TEST ...): tshark names them "
     "from HDLC, the system leaves the frame type empty.",
     [](const FrameCase& c) { return c.ours.frameType.empty() && c.ours.frameClass != trace::FrameClass::None; }},
    {{kFrameType},
     "DM sent as a command and DISC sent as a response do not exist in LAPD: tshark names the octet "
     "from HDLC's command table (SARM) or response table (RD), the system by the octet alone.",
     [](const FrameCase& c) {
         // Only the impossible pairings are excused. DM as a response and DISC as a command have
         // to agree with tshark in name.
         return (c.ours.frameType == "DM" && c.ours.commandResponse == 'C') ||
                (c.ours.frameType == "DISC" && c.ours.commandResponse == 'R');
     }},
    {{kSide, kSapi, kTei, kCommandResponse},
     "A frame shorter than its two address octets: tshark reads nothing of it (a malformed packet); "
     "the system shows the side from the record and reads the octets there are.",
     [](const FrameCase& c) { return c.Size() < 2 && c.Malformed(); }},
    {{kFrameType, kSendSeq, kRecvSeq, kPollFinal},
     "An I or S frame that ends after its first control octet: tshark reads no control field (a "
     "malformed packet); the system names the frame type and N(S) from the first control octet.",
     [](const FrameCase& c) { return c.Size() == 3 && (c.Octet(2) & 0x03) != 0x03 && c.Malformed(); }},
    {kTeiAndLayer3Fields,
     "SAPI 63: tshark takes every information frame as TEI management, whatever its TEI and "
     "management entity; the system only TEI 127 with entity 0x0F, and reads the others' layer 3 as "
     "a message.",
     [](const FrameCase& c) { return c.ours.sapi == 63 && !c.ours.teiManagement && c.theirs.Has("tei_management"); }},
    {kTeiAndLayer3Fields,
     "A UI frame with its P/F bit set: tshark passes nothing on to layer 3; the system decodes TEI "
     "management and Q.931 in it as in any UI frame.",
     [](const FrameCase& c) { return c.Octet(2) == 0x13; }},
    {kLayer3Fields,
     "Layer 3 on SAPIs other than 0 and 63: tshark decodes Q.931 on SAPI 0 only (X.25 on 16, data on "
     "others); the system reads a message header whatever the SAPI.",
     [](const FrameCase& c) { return c.ours.sapi != 0 && c.ours.sapi != 63 && c.ours.hasLayer3; }},
    {{kCallRefFlag, kCallRefValue, kMessage, kElements},
     "A protocol discriminator other than Q.931 (0x08): the system stops there with its unknown "
     "protocol text; tshark goes on to read a call reference and message type.",
     [](const FrameCase& c) { return c.ours.hasLayer3 && c.ours.protocol >= 0 && c.ours.protocol != 0x08; }},
    {{kMessage},
     "A message type octet with bit 8 set (reserved): the system reads bits 1-7 (0x85 is SETUP), "
     "tshark the whole octet (an unknown type).",
     [](const FrameCase& c) { return c.MessageTypeOctet() >= 0x80; }},
    {{kMessage, kElements},
     "Message type 0, the escape to national message types: the system takes the next octet as the "
     "national type (\"NATIONAL MSG nn\") and starts the elements after it; tshark shows ESCAPE and "
     "starts the elements right after the escape.",
     [](const FrameCase& c) { return c.ourReading[kMessage].starts_with("NATIONAL MSG"); }},
    {{kMessage},
     "Message types the system has no name for (HOLD, RETRIEVE, FACILITY, REGISTER ...): it shows "
     "\"Reserved L3 msg nn\", tshark names them.",
     [](const FrameCase& c) {
         // OurReading has already blanked such a name, so the decoder's own text is consulted to
         // tell a reserved type from a message with no type at all.
         return c.ourReading[kMessage].empty() && c.ours.Text(c.ours.messageName).starts_with("Reserved L3 msg");
     }},
    {{kElements},
     "After an element it cannot take apart (cut off by the end of the frame, or a length that "
     "breaks its rules), tshark stops with a malformed packet; the system lists that element and the "
     "rest of the frame.",
     [](const FrameCase& c) {
         // tshark's list has to be a true beginning of ours, ending between two entries: "8:04"
         // against "8:04 13:70" passes, a different first element does not. The lists are known to
         // differ at this point, so after starts_with ours is the longer one and the index is in
         // range.
         const std::string& theirs = c.theirReading[kElements];
         const std::string& ours = c.ourReading[kElements];
         return c.Malformed() && ours.starts_with(theirs) && (theirs.empty() || ours[theirs.size()] == ' ');
     }},
};

const KnownDifference* FindKnownDifference(Field field, const FrameCase& c)
{
    // The first entry that fits wins and gets the hit. An entry placed behind a broader one for
    // the same field may therefore never be counted, and the adversarial test would then report it
    // as unseen.
    for (const KnownDifference& known : kKnownDifferences)
        for (Field f : known.fields)
            if (f == field && known.applies(c))
                return &known;
    // Null means that nobody has explained the difference, which the caller treats as a failure.
    return nullptr;
}

std::string HexOf(const Bytes& bytes)
{
    std::string text;
    for (std::uint8_t octet : bytes)
        text += Hex2(octet) + " ";
    return text;
}

// ---- The captures ------------------------------------------------------------------------------

struct LogFrameWithDirection {
    Bytes frame;
    std::uint8_t direction = 0;
};

std::vector<LogFrameWithDirection> DChannelFrames(const std::filesystem::path& log)
{
    std::vector<LogFrameWithDirection> frames;
    // fclose as the deleter closes the file on both ways out of the function; a null pointer is
    // not passed to it.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(log.c_str(), "rb"), &std::fclose);
    tracefile::TraceLogReader reader(file.get(), tracefile::ReaderKind::LogLoader);
    reader.SetReporting(false);
    // Without a valid header the list stays empty, and the caller notices because the count no
    // longer matches the exported packets.
    if (!reader.ReadFileHeader())
        return frames;
    // Stops at anything that is not a record, be it the end or an error. Frames are kept in log
    // order, which is the order of the packets in the capture, since the two are paired by index.
    while (reader.ReadRecord() == tracefile::TraceLogReader::Next::Record) {
        const tracefile::RecordView record = reader.Current();
        if (record.Type() == tracefile::kRecordDChannel)
            frames.push_back({Bytes(record.Data(), record.Data() + record.DataLength()), record.Direction()});
    }
    return frames;
}

// A test produces a log by some means and hands it to ExpectTsharkAgrees. That exports it, decodes
// each frame both with tshark and with the trace decoder, and adds to the counters that TearDown
// prints.
class TsharkReadsOurCaptures : public ::testing::Test {
protected:
    // A skip in SetUp keeps the test body from running, so the bodies may dereference m_tshark
    // without asking. TearDown runs all the same.
    void SetUp() override
    {
        m_tshark = FindTshark();
        if (!m_tshark)
            GTEST_SKIP() << "tshark is not installed (scripts/setup.sh installs it); the peer tests did not run";
    }

    // Exports the log, lets tshark read the capture and compares every frame.
    void ExpectTsharkAgrees(const std::filesystem::path& log)
    {
        const auto capture = m_dir.File(log.stem().string() + ".pcap");
        const interop::ExportResult exported = interop::ExportTraceLogToPcap(log, capture);
        ASSERT_TRUE(exported.ok) << exported.error;
        const std::vector<LogFrameWithDirection> frames = DChannelFrames(log);
        // Frames and packets are matched by position alone. If one side had skipped a record,
        // every comparison after it would be of two unrelated frames, so unequal counts stop the
        // check.
        ASSERT_EQ(frames.size(), exported.summary.packets);
        const auto packets = RunTsharkPdml(*m_tshark, capture);
        ASSERT_TRUE(packets) << "tshark failed on " << capture;
        ASSERT_EQ(packets->size(), frames.size()) << "tshark saw another number of packets";

        // One object is filled again for each frame; readings and cases made from it are used only
        // within the same round of the loop.
        trace::FrameDecode decode;
        int unexplained = 0;
        for (std::size_t i = 0; i < frames.size(); ++i) {
            trace::DecodeLapdFrame(frames[i].frame, frames[i].direction, trace::kDefaultOptionMask, decode);
            const Reading ours = OurReading(decode);
            const Reading theirs = TsharkReading((*packets)[i], frames[i].frame);
            const FrameCase frameCase{frames[i].frame, decode, ours, theirs, (*packets)[i]};
            // All fields are compared even after one differs, so a single frame can show several
            // differences and each needs its own explanation.
            for (std::size_t f = 0; f < kFieldCount; ++f) {
                if (ours[f] == theirs[f])
                    continue;
                // Asked only after the values differ. A rule that applies to a frame whose
                // readings agree is not counted as met.
                if (const KnownDifference* known = FindKnownDifference(static_cast<Field>(f), frameCase)) {
                    ++m_explained[known->reason];
                    continue;
                }
                // At most 40 differences are printed in full, but all are counted, so one
                // systematic error does not flood the output and the total below is still right.
                if (++unexplained <= 40)
                    ADD_FAILURE() << "packet " << i + 1 << " [" << HexOf(frames[i].frame) << "] direction "
                                  << int(frames[i].direction) << ": " << kFieldNames[f] << " ours '" << ours[f]
                                  << "' tshark '" << theirs[f] << "'";
            }
            // Each packet adds all 16 fields, also those that neither side read.
            m_compared += kFieldCount;
        }
        EXPECT_EQ(unexplained, 0) << "differences no known difference explains";
        // Reached only when no assertion above has ended the function, so an export or tshark
        // failure leaves the count at 0.
        m_packets += frames.size();
    }

    void TearDown() override
    {
        // Covers the skipped tests and those that failed before comparing anything.
        if (m_packets == 0)
            return;
        std::printf("compared %zu packets, %zu fields; known differences met:\n", m_packets, m_compared);
        for (const auto& [reason, count] : m_explained)
            std::printf("  %6d  %s\n", count, reason.c_str());
    }

    std::optional<std::string> m_tshark;
    TempDir m_dir;
    std::size_t m_packets = 0;
    std::size_t m_compared = 0;
    std::map<std::string, int> m_explained;
};

TEST_F(TsharkReadsOurCaptures, TheSimulatorsDefaultScenario)
{
    const char* source = std::getenv("TOVIK_SOURCE_DIR");
    // Must come before the path is built, because making a std::string from a null pointer is
    // undefined.
    ASSERT_NE(source, nullptr);
    ASSERT_TRUE(platform::LoadRegistryFile(std::string(source) + "/res/registry.reg"));
    const auto log = m_dir.File("simulated.log");
    // Takes what the command prints to standard output, so it does not mix with the test's own;
    // errors still go to stderr.
    std::FILE* out = std::tmpfile();
    // args holds string_views, so the path needs a named string that outlives the call. A
    // temporary from log.string() would be gone before RunTovik reads it.
    const std::string path = log.string();
    const std::vector<std::string_view> args{"tovik", "simulate", "--seconds", "3600", path};
    const int status = cli::RunTovik(args, cli::CommandIo{out, stderr});
    std::fclose(out);
    // The registry is reset before the status is asserted. In the other order a failed simulation
    // would return early and leave the loaded values to the tests that follow.
    platform::ResetRegistry();
    ASSERT_EQ(status, cli::kExitSuccess);
    ExpectTsharkAgrees(log);
}

TEST_F(TsharkReadsOurCaptures, TheGeneratedTrace)
{
    const auto log = m_dir.File("generated.log");
    tracegen::WriteRealisticTraceLog(log, 20000);
    ExpectTsharkAgrees(log);
}

// Adversarial frames, each sent by both sides.
std::vector<Bytes> AdversarialFrames()
{
    std::vector<Bytes> frames;
    const auto add = [&frames](Bytes frame) { frames.push_back(std::move(frame)); };
    // Three well-formed elements: 04 with three octets of contents, 18 with one and 70 with four,
    // the last ending in the digits 123.
    const Bytes setupBody{0x04, 0x03, 0x80, 0x90, 0xA2, 0x18, 0x01, 0x83, 0x70, 0x04, 0x80, 0x31, 0x32, 0x33};
    const auto iFrame = [](std::uint8_t a0, std::uint8_t ns, std::uint8_t nr, bool poll, Bytes layer3) {
        Bytes frame{a0, 0x81, static_cast<std::uint8_t>(ns << 1), static_cast<std::uint8_t>(nr << 1 | poll)};
        frame.insert(frame.end(), layer3.begin(), layer3.end());
        return frame;
    };
    // callRef brings its own length octet, which is not checked against what follows. That is what
    // lets the cases below state a length that does not fit.
    const auto q931 = [](Bytes callRef, std::uint8_t type, Bytes elements) {
        Bytes layer3{0x08};
        layer3.insert(layer3.end(), callRef.begin(), callRef.end());
        layer3.push_back(type);
        layer3.insert(layer3.end(), elements.begin(), elements.end());
        return layer3;
    };

    // Layer 2: short frames, every S and U control octet with both C/R bits, I frame numbering.
    add({});
    add({0x00});
    add({0x02, 0x81});
    add({0x00, 0x81, 0x00});
    add({0x00, 0x81, 0x01});
    add({0x00, 0x81, 0x02});
    for (std::uint8_t cr : {0x00, 0x02}) {
        // Only 01, 05, 09 and 0D pass the test below, the four supervisory octets. Each is sent
        // with N(R) at 0 and 127 and with P/F clear and set.
        for (unsigned s = 0x01; s < 0x100; s += 4)
            for (std::uint8_t o3 : {0x00, 0x01, 0xFE, 0xFF})
                if (s < 0x10)
                    add({cr, 0x81, static_cast<std::uint8_t>(s), o3});
        // Steps of 4 from 03 keep the two low bits set, which marks a U frame, and give all 64
        // such octets. The counter is unsigned int because an 8-bit one would wrap and never reach
        // 0x100.
        for (unsigned u = 0x03; u < 0x100; u += 4)
            add({cr, 0x81, static_cast<std::uint8_t>(u)});
        add(iFrame(cr, 127, 127, true, {}));
        add(iFrame(cr, 5, 9, false, q931({0x01, 0x05}, 0x05, setupBody)));
    }
    // TEI management: every message type, P set, the wrong entity, another TEI, short.
    for (std::uint8_t type = 0; type <= 8; ++type)
        add({0xFC, 0xFF, 0x03, 0x0F, 0x12, 0x34, type, 0xFF});
    // These five each leave the regular form in one way: the P bit set (13), entity 0E, TEI 64 in
    // place of 127, a message cut off after its first reference octet, and no contents at all.
    add({0xFE, 0xFF, 0x13, 0x0F, 0xFF, 0xFF, 0x02, 0x81});
    add({0xFC, 0xFF, 0x03, 0x0E, 0x12, 0x34, 0x01, 0xFF});
    add({0xFC, 0x81, 0x03, 0x0F, 0x12, 0x34, 0x01, 0xFF});
    add({0xFC, 0xFF, 0x03, 0x0F, 0x12});
    add({0xFC, 0xFF, 0x03});
    // Other SAPIs with layer 3.
    add(iFrame(0x40, 0, 0, false, q931({0x01, 0x05}, 0x05, {})));  // SAPI 16
    // SAPI is the upper six bits of the first octet, so 0x04 is 1, and 0xF8 in the next frame is
    // 62.
    add(iFrame(0x04, 0, 0, false, q931({0x01, 0x05}, 0x05, {})));  // SAPI 1
    add({0xF8, 0x81, 0x03, 0x08, 0x01, 0x05, 0x05});                  // SAPI 62, UI
    // Q.931 header: protocols, call reference lengths, message types.
    for (std::uint8_t protocol : {0x00, 0x03, 0x09, 0x40, 0x41})
        add(iFrame(0x00, 0, 0, false, {protocol, 0x01, 0x05, 0x05}));
    // Address octet FF is TEI 127, the broadcast one, and the frame is UI because a broadcast has
    // no sequence numbers.
    add({0x02, 0xFF, 0x03, 0x08, 0x01, 0x01, 0x05, 0x04, 0x02, 0x88, 0x90});  // broadcast SETUP
    add({0x00, 0x81, 0x03, 0x08, 0x00, 0x0F});                                  // dummy call reference
    add({0x00, 0x81, 0x03});                                                    // UI without layer 3
    // Besides plain references the list has the flag bit set (85, and 80 before 01), values of 3
    // and 15 octets, a length of 2 with only one octet, where the message type is taken for the
    // second, and 21, whose upper half is not part of the length.
    for (Bytes callRef : {Bytes{0x00}, Bytes{0x01, 0x85}, Bytes{0x02, 0x80, 0x01}, Bytes{0x02, 0x7F, 0xFF},
                          Bytes{0x03, 0x01, 0x02, 0x03}, Bytes{0x0F, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15},
                          Bytes{0x02, 0x01}, Bytes{0x21, 0x05}})
        add(iFrame(0x00, 1, 1, false, q931(callRef, 0x4D, {})));
    // Runs through all 256 type octets with the same valid element after them. This is what meets
    // the entries for bit 8, for the escape 0 and for types without a name.
    for (unsigned type = 0; type < 0x100; ++type)
        add(iFrame(0x00, 2, 2, false, q931({0x01, 0x05}, static_cast<std::uint8_t>(type), {0x08, 0x02, 0x80, 0x90})));
    add(iFrame(0x00, 2, 2, false, {0x08, 0x01, 0x05}));  // no message type
    // Information elements: every identifier, single-octet ones, shifts, cut-off elements.
    for (unsigned id = 0; id < 0x80; ++id)
        add(iFrame(0x00, 3, 3, false,
                   q931({0x01, 0x05}, 0x05, {static_cast<std::uint8_t>(id), 0x02, 0x80, 0x90, 0xA1})));
    // Identifiers with bit 8 set have no length octet, so 18 01 83 has to be found as the next
    // element right behind them.
    for (unsigned id = 0x80; id < 0x100; ++id)
        add(iFrame(0x00, 3, 3, false, q931({0x01, 0x05}, 0x05, {static_cast<std::uint8_t>(id), 0x18, 0x01, 0x83})));
    // 96 is a locking shift to codeset 6, which stays in force for what follows. 9D in the next
    // frame is a non-locking shift to codeset 5 and holds for one element only.
    add(iFrame(0x00, 4, 4, false, q931({0x01, 0x05}, 0x05, {0x96, 0x7B, 0x02, 0x01, 0x02, 0x70, 0x02, 0x80, 0x31})));
    add(iFrame(0x00, 4, 4, false, q931({0x01, 0x05}, 0x05, {0x9D, 0x7B, 0x01, 0x01, 0x70, 0x02, 0x80, 0x31})));
    add(iFrame(0x00, 4, 4, false, q931({0x01, 0x05}, 0x05, {0x95, 0x91, 0x04, 0x01, 0x80})));
    // The element at 70 states nine octets and has one. The next frame ends right after identifier
    // 28, with no length octet, and the one after it has two elements of length 0.
    add(iFrame(0x00, 4, 4, false, q931({0x01, 0x05}, 0x05, {0x04, 0x03, 0x80, 0x90, 0xA2, 0x70, 0x09, 0x80})));
    add(iFrame(0x00, 4, 4, false, q931({0x01, 0x05}, 0x05, {0x04, 0x03, 0x80, 0x90, 0xA2, 0x28})));
    add(iFrame(0x00, 4, 4, false, q931({0x01, 0x05}, 0x05, {0x08, 0x00, 0x08, 0x00})));
    Bytes longest = iFrame(0x00, 5, 5, true, q931({0x01, 0x05}, 0x7B, {}));
    // The frame starts with 8 octets and grows by whole elements of 6. After 45 of them it has
    // 278, and another would pass 280, so it comes close to the longest frame without a cut-off
    // element.
    while (longest.size() + 6 <= 280) {
        for (std::uint8_t octet : {0x28, 0x04, 0x41, 0x42, 0x43, 0x44})
            longest.push_back(octet);
    }
    add(longest);
    return frames;
}

TEST_F(TsharkReadsOurCaptures, AdversarialFramesFromBothSides)
{
    std::vector<Bytes> records;
    // Numbers run on across both directions, so each record in the log has its own.
    std::uint16_t sequence = 1;
    for (const Bytes& frame : AdversarialFrames())
        for (std::uint8_t direction : {0x00, 0x01})
            records.push_back(FrameRecord(direction, frame, {sequence++, 12, 0, 0}));
    // LogFile with no records gives just the header, and the prepared records are appended to it
    // as they are.
    Bytes log = LogFile({});
    for (const Bytes& record : records)
        log.insert(log.end(), record.begin(), record.end());
    const auto path = m_dir.File("adversarial.log");
    WriteFileBytes(path, log);
    ExpectTsharkAgrees(path);
    // Keeps the table from going stale: an entry that no frame needs any more, because the decoder
    // or tshark changed or an earlier entry takes its hits, fails here and can be found by its
    // reason.
    for (const KnownDifference& known : kKnownDifferences)
        EXPECT_TRUE(m_explained.count(known.reason)) << "no frame shows this known difference: " << known.reason;
}

// The other way: a pcapng that tshark itself wrote opens as a log with the same frames.
TEST_F(TsharkReadsOurCaptures, APcapngWrittenByTsharkImports)
{
    const auto log = m_dir.File("generated.log");
    tracegen::WriteRealisticTraceLog(log, 500);
    const auto capture = m_dir.File("generated.pcap");
    ASSERT_TRUE(interop::ExportTraceLogToPcap(log, capture).ok);
    const auto pcapng = m_dir.File("generated.pcapng");
    // The single quotes keep spaces in the paths from splitting the command, and tshark's messages
    // are thrown away so that only its exit status counts.
    const std::string command = "'" + *m_tshark + "' -r '" + capture.string() + "' -F pcapng -w '" +
                                pcapng.string() + "' 2>/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    const auto back = m_dir.File("back.log");
    const interop::ImportResult imported = interop::ImportCaptureToLog(pcapng, back, {});
    ASSERT_TRUE(imported.Complete()) << imported.error;
    // tshark must have kept the link type. Under another one the pseudo-headers would not be read
    // and the sides below could not match.
    EXPECT_EQ(imported.linkType, 177);
    std::vector<LogFrame> before = ReadLogFrames(log).frames;
    std::vector<LogFrame> after = ReadLogFrames(back).frames;
    ASSERT_EQ(after.size(), before.size());
    // Sequence numbers are left out of the comparison, as the import counts packets from 1 while
    // the log also numbered its other records.
    for (std::size_t i = 0; i < before.size(); ++i) {
        EXPECT_EQ(after[i].frame, before[i].frame);
        EXPECT_EQ(after[i].side, before[i].side);
        EXPECT_EQ(after[i].second, before[i].second);
    }
}

}  // namespace
}  // namespace tovik::test
