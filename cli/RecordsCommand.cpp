// tovik records [--json] FILE.log: every accepted record as the record objects see it.
#include "cli/Arguments.h"
#include "cli/CliOutput.h"
#include "cli/Commands.h"
#include "cli/FilterOption.h"
#include "cli/JsonText.h"

#include "listing/ListingFiles.h"
#include "platform/ByteText.h"
#include "platform/TextFormat.h"
#include "trace/FrameDecode.h"
#include "trace/RecordFactory.h"
#include "tracefile/RecordReader.h"

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>

namespace tovik::cli {
namespace {

constexpr const char kRecordsUsage[] =
    "usage: tovik records [--json] [--filter EXPR] FILE.log\n"
    "Prints every record of a trace log as the program sees it: one block per record, or with\n"
    "--json one JSON object per line. A file that breaks a rule prints the records before the\n"
    "fault, then the reason on standard error, and exits with 1.\n"
    "\n"
    "--filter EXPR prints only the records the expression selects; list and decode take it too.\n"
    "  crv=D00001  crv=5         the call reference as shown, or its value with either flag\n"
    "  tei=64  sapi=0            the address\n"
    "  msg=SETUP  msg=\"RELEASE COMPLETE\"  msg=release_complete   the message\n"
    "  src=NT  src=TE            the side that sent the frame\n"
    "  cause=17                  a cause element with that value\n"
    "  call=3                    the records of call 3 (as 'tovik calls' numbers them)\n"
    "  frame=RR  frame=SABME     the frame type\n"
    "  busy  \"user busy\"        words found in the message or an element's text\n"
    "Combine them with and, or, not and parentheses (and binds tighter; two terms side by side\n"
    "mean and), and compare with != for \"not equal\". Case does not matter.\n";

// A bare name is a flag; kFilterOption brings its own definition, and FilterFromArguments reads
// its value.
constexpr OptionSpec kRecordsOptions[] = {{"--json"}, kFilterOption};

// Writes one "key":text member and a comma after it, so another member has to follow in the same
// object. The key goes out unescaped and must be plain text; only the value passes through
// AppendJsonString.
void AppendJsonField(std::string& out, std::string_view key, std::string_view text)
{
    out += '"';
    out += key;
    out += "\":";
    AppendJsonString(out, text);
    out += ',';
}

// Leaves the same comma behind as AppendJsonField, so it cannot write the last member of an object
// either.
void AppendJsonNumber(std::string& out, std::string_view key, long value)
{
    out += '"';
    out += key;
    out += "\":";
    out += std::to_string(value);
    out += ',';
}

// Writes the elements member with its closing comma, relying on FormatJsonRecord to put one more
// member after it. A record without elements gives "elements":[], so the key is present in every
// line.
void AppendJsonElements(std::string& out, const trace::CTraceRecord& record)
{
    out += "\"elements\":[";
    for (int i = 0; i < record.GetElementCount(); ++i) {
        const trace::CDecodedElement* element = record.GetElementAt(i);
        // The separator goes before each object except the first, because a JSON array may not end
        // in a comma.
        out += i == 0 ? "{" : ",{";
        AppendJsonField(out, "index", element->IndexView());
        AppendJsonField(out, "id", element->IdentifierView());
        AppendJsonField(out, "length", element->LengthView());
        AppendJsonField(out, "name", element->NameView());
        // The last member is written by hand, since AppendJsonField would leave a comma before the
        // closing brace.
        out += "\"mnemonic\":";
        AppendJsonString(out, element->MnemonicView());
        out += '}';
    }
    out += "],";
}

// Appends one complete JSON object and a line feed. The append helpers all end in a comma, so
// members can be added or moved freely above the hex dump, which closes the object without one.
void FormatJsonRecord(std::string& out, int index, const trace::CTraceRecord& record)
{
    out += '{';
    AppendJsonNumber(out, "index", index);
    AppendJsonNumber(out, "type", record.GetRecordType());
    AppendJsonNumber(out, "seq", record.GetSequence());
    AppendJsonNumber(out, "hour", record.GetHour());
    AppendJsonNumber(out, "minute", record.GetMinute());
    AppendJsonNumber(out, "second", record.GetSecond());
    AppendJsonNumber(out, "hundredths", record.GetHundredths());
    AppendJsonNumber(out, "bch", record.GetBChannel());
    AppendJsonNumber(out, "line", record.GetLine());
    AppendJsonField(out, "kind", record.GetKindTag());
    AppendJsonField(out, "source", record.GetSource());
    AppendJsonField(out, "address", record.GetAddress());
    AppendJsonField(out, "ftype", record.GetFrameType());
    AppendJsonField(out, "pf", record.GetPollFinal());
    AppendJsonField(out, "ns", record.GetSendSeq());
    AppendJsonField(out, "nr", record.GetRecvSeq());
    AppendJsonField(out, "crv", record.GetCallRef());
    AppendJsonField(out, "message", record.GetMessage());
    // Goes out as a number, not as JSON true or false.
    AppendJsonNumber(out, "layer3", record.HasLayer3());
    AppendJsonElements(out, record);
    std::string dump;
    record.FormatHexDump(dump);
    out += "\"hexdump\":";
    AppendJsonString(out, dump);
    out += "}\n";
}

// Texts such as the ASCII message end with their own line feed; the block adds none twice.
void AppendIndentedLines(std::string& out, std::string_view text, std::string_view indent)
{
    // Each line gets the indent, so "a\nb\n" with "  message: " gives two lines that both carry
    // that label. An empty text gives no line at all.
    while (!text.empty()) {
        std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        out += indent;
        out += line;
        out += '\n';
        // Without the npos test, a last line that has no line feed would make end + 1 wrap to 0,
        // and the loop would take the same line forever.
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    }
}

// Appends a block that a blank line ends. The message and element lines appear only when the
// record has them, so a block's length varies.
void FormatHumanRecord(std::string& out, int index, const trace::CTraceRecord& record)
{
    const std::string kind = record.GetKindTag();
    platform::AppendFormat(out, "record %d  seq %u  %02u:%02u:%02u.%02u  B %u  line %u  type %u  %s\n", index,
                           record.GetSequence(), record.GetHour(), record.GetMinute(), record.GetSecond(),
                           record.GetHundredths(), record.GetBChannel(), record.GetLine(), record.GetRecordType(),
                           kind.empty() ? "HEX" : kind.c_str());
    // The source stands for the whole frame line: a record without one has no address, frame type
    // or sequence numbers printed, rather than a row of blanks.
    if (!record.GetSource().empty()) {
        platform::AppendFormat(out, "  %s %s  %s  P/F %s  N(S) %s  N(R) %s  CRV %s\n", record.GetSource().c_str(),
                               record.GetAddress().c_str(), record.GetFrameType().c_str(),
                               record.GetPollFinal().c_str(), record.GetSendSeq().c_str(), record.GetRecvSeq().c_str(),
                               record.GetCallRef().c_str());
    }
    AppendIndentedLines(out, record.GetMessage(), "  message: ");
    for (int i = 0; i < record.GetElementCount(); ++i) {
        const trace::CDecodedElement* element = record.GetElementAt(i);
        platform::AppendFormat(out, "    %s %s %s  %s  %s\n", element->GetIndex().c_str(),
                               element->GetIdentifier().c_str(), element->GetLength().c_str(),
                               element->GetName().c_str(), element->GetMnemonic().c_str());
    }
    std::string dump;
    record.FormatHexDump(dump);
    // The dump must end every line, the last included, with CR LF: find would otherwise return
    // npos and end + 2 would send the loop back to offset 1. With "AB\r\n", end is 2, two
    // characters are copied, and at becomes 4, the size, which ends the loop.
    for (std::size_t at = 0; at < dump.size();) {
        std::size_t end = dump.find("\r\n", at);
        out += "  ";
        out.append(dump, at, end - at);
        out += '\n';
        at = end + 2;
    }
    out += '\n';
}

void PrintRuleMessage(const CommandIo& io, tracefile::RecordRule rule)
{
    // The reader kind must be the one RunRecords gives its TraceLogReader, so that the text fits
    // the rule that reader reported.
    std::string_view message = tracefile::RuleMessage(tracefile::ReaderKind::LogLoader, rule);
    // A string_view need not end in a null, so the length goes along as the precision.
    std::fprintf(io.err, "tovik: %.*s", static_cast<int>(message.size()), message.data());
    // Some messages may bring their own line feed. The empty test comes first because back() on an
    // empty view is undefined.
    if (message.empty() || message.back() != '\n')
        std::fputc('\n', io.err);
}

}  // namespace

// Reads the log record by record, builds each record object, filters it, and gathers the formatted
// text in out, which Emit writes in batches. All checks of the command line come before the file
// is opened.
int RunRecords(std::span<const std::string_view> args, const CommandIo& io)
{
    const Arguments arguments(args, kRecordsOptions, OperandRule::Allowed);
    if (arguments.WantsHelp())
        return PrintHelp(io, kRecordsUsage);
    if (arguments.Unexpected())
        return UsageError(io, "tovik records", DescribeUnexpected(*arguments.Unexpected()), kRecordsUsage);
    if (arguments.Operands().size() != 1)
        return UsageError(io, "tovik records", "one trace log", kRecordsUsage);
    int status = kExitSuccess;
    // When this returns nothing, status holds the exit code to hand back.
    const std::optional<analysis::TraceFilter> filter =
        FilterFromArguments(arguments, io, "tovik records", kRecordsUsage, status);
    if (!filter)
        return status;
    const bool json = arguments.Has("--json");
    const std::string_view path = arguments.Operands()[0];

    const std::string pathText(path);
    listing::FilePtr file = listing::OpenForReading(pathText);
    if (!file) {
        std::fprintf(io.err, "tovik: cannot open %s: %s\n", pathText.c_str(), std::strerror(errno));
        return kExitFailure;
    }
    // The reader works on the raw FILE pointer, so file must outlive it; being declared first, it
    // is destroyed last.
    tracefile::TraceLogReader reader(file.get(), tracefile::ReaderKind::LogLoader);
    reader.SetReporting(false);  // the records come first, the reason after them
    // The constructor cannot return a failure, so its buffer is tested here, before the first
    // read.
    if (!reader.HasBuffer()) {
        std::fprintf(io.err, "tovik: %.*s\n", static_cast<int>(tracefile::kMallocFailedText.size()),
                     tracefile::kMallocFailedText.data());
        return kExitFailure;
    }
    if (!reader.ReadFileHeader()) {
        PrintRuleMessage(io, reader.LastRule());
        return kExitFailure;
    }
    // The blocks show the line's texts as they are; on a terminal their control octets visibly.
    const bool visible = !json && WritesToTerminal(io);
    // Only terminal output pays for a converted copy; JSON and redirected output go out byte for
    // byte.
    auto Emit = [&](const std::string& text) {
        const std::string shown = visible ? platform::VisibleControlOctets(text) : std::string();
        const std::string& bytes = visible ? shown : text;
        std::fwrite(bytes.data(), 1, bytes.size(), io.out);
    };
    std::string out;
    analysis::TraceAnalysis analysis;  // the calls, for call=N
    // The index counts every record read, since continue still runs the increment: if only the
    // first and fifth records match, they are shown as 0 and 4.
    for (int index = 0;; ++index) {
        const auto next = reader.ReadRecord();
        if (next != tracefile::TraceLogReader::Next::Record) {
            // The end of the file and a fault both first write what is still gathered. The flush
            // before the message keeps the records ahead of the reason when both streams reach the
            // same terminal.
            Emit(out);
            std::fflush(io.out);
            if (next == tracefile::TraceLogReader::Next::End)
                return kExitSuccess;
            PrintRuleMessage(io, reader.LastRule());
            return kExitFailure;
        }
        const auto record = trace::BuildTraceRecord(reader.Current(), trace::kDefaultOptionMask);
        if (!filter->PassesEverything()) {
            // The analysis must see every record, also those the filter then drops, or its call
            // numbers would shift. Add comes before Matches so that a record is already part of
            // its call when it is tested. A filter that passes everything needs none of this.
            analysis.Add(*record);
            if (!filter->Matches(*record, index, &analysis))
                continue;
        }
        if (json)
            FormatJsonRecord(out, index, *record);
        else
            FormatHumanRecord(out, index, *record);
        // Writes once 65536 bytes have gathered, which keeps memory bounded on a long log; the
        // remainder goes out when reading stops.
        if (out.size() >= 1 << 16) {
            Emit(out);
            out.clear();
        }
    }
}

}  // namespace tovik::cli
