// tovik calls / problems / ladder: the calls of a trace log, the problems found in it, and the
// ladder picture of one call.
#include "cli/Arguments.h"
#include "cli/Commands.h"
#include "cli/JsonText.h"
#include "cli/AnalysedTrace.h"

#include "analysis/CallLadder.h"
#include "analysis/LadderSvg.h"
#include "analysis/LadderText.h"
#include "analysis/TraceAnalysis.h"
#include "platform/TextFormat.h"
#include "trace/CTraceBuffer.h"

#include <cerrno>
#include <cstring>
#include <string>

namespace tovik::cli {
namespace {

constexpr const char kCallsUsage[] =
    "usage: tovik calls FILE.log [--json]\n"
    "Prints the calls of a trace log, one line each: number, direction, TEI, the stored directory\n"
    "number of the terminal where one matches, calling and called number, bearer capability,\n"
    "channel, the time of SETUP, the set-up time (SETUP to CONNECT) and the duration (CONNECT to\n"
    "the first clearing message) in seconds, the outcome and the clearing cause. With --json, one\n"
    "JSON object per call and line, with the times of SETUP, ALERTING, CONNECT, DISCONNECT and\n"
    "RELEASE COMPLETE and the records of the call.\n";

constexpr const char kProblemsUsage[] =
    "usage: tovik problems FILE.log [--json]\n"
    "Prints what the trace shows going wrong (and the TEI events around it), one line each: the\n"
    "record, its time, the severity (note, warning, error) and a sentence. With --json, one JSON\n"
    "object per problem and line.\n";

constexpr const char kLadderUsage[] =
    "usage: tovik ladder FILE.log CALL [--frames] [--svg OUT.svg | --png OUT.png]\n"
    "Draws the ladder of call number CALL (as 'tovik calls' numbers them): the terminal on the\n"
    "left, the network on the right, one arrow per message with its time from the first message,\n"
    "its record and its key elements. --frames adds the layer-2 frames of the call's data link.\n"
    "Without an option the ladder is text on standard output; --svg writes it as an SVG picture.\n"
    "PNG pictures are drawn by the desktop program (View > Calls); --png is refused here.\n";

// Shared by the calls and problems commands, which take the same single option.
constexpr OptionSpec kCallsOptions[] = {{"--json"}};
// --png is listed so that it gets its own refusal in RunLadder instead of being reported as
// unknown.
constexpr OptionSpec kLadderOptions[] = {{"--frames"}, {"--svg", true}, {"--png", true}};

// The spacing follows the widths in kCallLine, so the two must be changed together.
constexpr char kCallHeader[] =
    "call dir      TEI terminal           calling          called           bearer                    "
    "channel          SETUP          set-up  duration outcome      cause\n";
// The widths are minimums: a longer field is printed whole and shifts the rest of its line.
constexpr char kCallLine[] = "%4d %-8s %3d %-18s %-16s %-16s %-25s %-16s %-14s %7s %9s %-12s %s\n";
constexpr char kProblemLine[] = "%7d %-11s %-7s %s\n";
// The JSON keys of the moments, in CallMoment order.
constexpr std::string_view kMomentKeys[] = {"setup", "alerting", "connect", "disconnect", "release_complete"};
// Catches a moment added without a key; it cannot catch keys in the wrong order.
static_assert(std::size(kMomentKeys) == analysis::kCallMomentCount);

constexpr char kProblemHeader[] = " record time        level   problem\n";

// A number of hundredths as seconds ("12.34"), or "-" when unknown.
std::string Seconds(long hundredths)
{
    if (hundredths < 0)
        return "-";
    // 1234 gives 12 and 34, so "12.34"; 5 gives "0.05", the padding keeping the fraction at two
    // digits.
    return platform::FormatText("%ld.%02ld", hundredths / 100, hundredths % 100);
}

// A negative record marks a moment the trace does not hold; it gives "-" without touching the
// buffer.
std::string TimeOfDay(const trace::CTraceBuffer& buffer, int record)
{
    if (record < 0)
        return "-";
    return platform::FormatText("%02u:%02u:%02u.%02u", buffer.GetHour(record), buffer.GetMinute(record),
                                buffer.GetSecond(record), buffer.GetHundredths(record));
}

// An unknown cause is negative and gives an empty text, leaving the last column blank; cause 16
// gives "(16)" and its description.
std::string CauseText(const analysis::Call& call)
{
    if (call.cause < 0)
        return {};
    return platform::FormatText("(%d) %s", call.cause, std::string(call.CauseText()).c_str());
}

// call.terminal is an index into the analysis' terminals, negative when none matched, so it must
// be tested before the cast to an unsigned type.
std::string TerminalText(const analysis::TraceAnalysis& analysis, const analysis::Call& call)
{
    if (call.terminal < 0)
        return "-";
    return analysis.Terminals()[static_cast<std::size_t>(call.terminal)].directoryNumber;
}

std::string OrDash(const std::string& text)
{
    return text.empty() ? "-" : text;
}

// The key is written without escaping, so it must be a plain name such as the literals used here.
void AppendKey(std::string& out, std::string_view key)
{
    out += '"';
    out += key;
    out += "\":";
}

// Like the other helpers that write a whole member, this leaves a comma behind, so the last member
// of an object has to be written by hand.
void AppendText(std::string& out, std::string_view key, std::string_view text)
{
    AppendKey(out, key);
    AppendJsonString(out, text);
    out += ',';
}

void AppendNumber(std::string& out, std::string_view key, long value)
{
    AppendKey(out, key);
    out += std::to_string(value);
    out += ',';
}

// Keeps "not known" apart from "known but empty": a matched terminal with an empty SPID gives "",
// an unmatched call gives null.
void AppendTextOrNull(std::string& out, std::string_view key, std::string_view text, bool present)
{
    AppendKey(out, key);
    if (present)
        AppendJsonString(out, text);
    else
        out += "null";
    out += ',';
}

void AppendSecondsOrNull(std::string& out, std::string_view key, long hundredths)
{
    AppendKey(out, key);
    // Written as a bare JSON number. The sign is tested here because the "-" that Seconds returns
    // for an unknown time would not be valid JSON.
    out += hundredths < 0 ? std::string("null") : Seconds(hundredths);
    out += ',';
}

// Appends one object on one line, so that the output can be read line by line. Moments, numbers
// and texts the trace does not give are written as null or as an empty string, and every key is
// present for every call.
void AppendCallJson(std::string& out, const analysis::TraceAnalysis& analysis, const trace::CTraceBuffer& buffer,
                    const analysis::Call& call)
{
    out += '{';
    AppendNumber(out, "call", call.number);
    AppendText(out, "direction", analysis::CallDirectionText(call.direction));
    AppendNumber(out, "line", call.line);
    AppendNumber(out, "tei", call.tei);
    AppendNumber(out, "crv", call.callRefValue);
    const bool configured = call.terminal >= 0;
    // The condition also protects the lookup: a negative index cast to an unsigned type would
    // point far outside the terminals.
    AppendTextOrNull(out, "dn", configured ? analysis.Terminals()[static_cast<std::size_t>(call.terminal)].directoryNumber : "",
                     configured);
    AppendTextOrNull(out, "spid", configured ? analysis.Terminals()[static_cast<std::size_t>(call.terminal)].spid : "",
                     configured);
    AppendText(out, "calling", call.callingNumber);
    AppendText(out, "called", call.calledNumber);
    AppendText(out, "bearer", call.bearerCapability);
    AppendText(out, "channel", call.channel);
    AppendKey(out, "times");
    out += '{';
    // The index serves both as the CallMoment and as the position in kMomentKeys, which is why the
    // keys must keep the enumeration's order.
    for (std::size_t i = 0; i < analysis::kCallMomentCount; ++i) {
        const auto moment = static_cast<analysis::CallMoment>(i);
        const analysis::CallTime& at = call.At(moment);
        AppendKey(out, kMomentKeys[i]);
        if (at.record < 0) {
            out += "null";
        } else {
            out += "{\"record\":" + std::to_string(at.record) + ",\"time\":";
            AppendJsonString(out, TimeOfDay(buffer, at.record));
            out += '}';
        }
        // A comma follows each moment but the last: with five moments, i = 4 adds nothing.
        out += i + 1 < analysis::kCallMomentCount ? "," : "";
    }
    out += "},";
    AppendSecondsOrNull(out, "setup_seconds", call.SetupTime());
    AppendSecondsOrNull(out, "duration_seconds", call.Duration());
    AppendText(out, "outcome", analysis::CallOutcomeText(call.outcome));
    AppendTextOrNull(out, "cleared_by", analysis::SideText(call.clearedBy), call.clearedBy != analysis::Side::None);
    AppendKey(out, "cause");
    out += call.cause < 0 ? std::string("null") : std::to_string(call.cause);
    out += ',';
    AppendTextOrNull(out, "cause_text", call.CauseText(), call.cause >= 0);
    AppendKey(out, "records");
    out += '[';
    // The comma goes before each record but the first, so a call without records gives [].
    for (std::size_t i = 0; i < call.records.size(); ++i) {
        if (i > 0)
            out += ',';
        out += std::to_string(call.records[i]);
    }
    // The array is the last member, so no comma follows it before the closing brace.
    out += "]}\n";
}

void AppendCallLine(std::string& out, const analysis::TraceAnalysis& analysis, const trace::CTraceBuffer& buffer,
                    const analysis::Call& call)
{
    const std::string direction(analysis::CallDirectionText(call.direction));
    // The temporary strings live until the end of this statement, so their c_str() pointers stay
    // valid for the formatting. Empty texts become "-" to keep the columns readable.
    platform::AppendFormat(out, kCallLine, call.number, direction.c_str(), call.tei,
                           TerminalText(analysis, call).c_str(), OrDash(call.callingNumber).c_str(),
                           OrDash(call.calledNumber).c_str(), OrDash(call.bearerCapability).c_str(),
                           OrDash(call.channel).c_str(), TimeOfDay(buffer, call.At(analysis::CallMoment::Setup).record).c_str(),
                           Seconds(call.SetupTime()).c_str(), Seconds(call.Duration()).c_str(),
                           std::string(analysis::CallOutcomeText(call.outcome)).c_str(), CauseText(call).c_str());
}

void AppendProblemJson(std::string& out, const trace::CTraceBuffer& buffer, const analysis::Problem& problem)
{
    out += '{';
    AppendNumber(out, "record", problem.record);
    AppendText(out, "time", TimeOfDay(buffer, problem.record));
    AppendText(out, "severity", analysis::SeverityText(problem.severity));
    AppendKey(out, "call");
    // Call numbers start at 1, so zero or less means that the problem belongs to no call.
    out += problem.call > 0 ? std::to_string(problem.call) : std::string("null");
    out += ',';
    AppendKey(out, "text");
    // The last member, written without AppendText because that would leave a comma before the
    // brace.
    AppendJsonString(out, problem.text);
    out += "}\n";
}

// Flushes as well as writes, since a full disk or closed pipe may only show when the buffer is
// emptied. An empty text counts as written.
int Write(const CommandIo& io, const std::string& text)
{
    if (std::fwrite(text.data(), 1, text.size(), io.out) != text.size() || std::fflush(io.out) != 0) {
        std::fprintf(io.err, "tovik: cannot write: %s\n", std::strerror(errno));
        return kExitFailure;
    }
    return kExitSuccess;
}

}  // namespace

int RunCalls(std::span<const std::string_view> args, const CommandIo& io)
{
    const Arguments arguments(args, kCallsOptions, OperandRule::Allowed);
    // Help is looked for first, so it is given even beside an unknown option or a missing file
    // name.
    if (arguments.WantsHelp())
        return PrintHelp(io, kCallsUsage);
    if (arguments.Unexpected())
        return UsageError(io, "tovik calls", "unknown option '" + std::string(*arguments.Unexpected()) + "'", kCallsUsage);
    if (arguments.Operands().size() != 1)
        return UsageError(io, "tovik calls", {}, kCallsUsage);
    AnalysedTrace trace;
    // The loader has already shown its message, so only the status is returned.
    if (!trace.Load(std::string(arguments.Operands()[0]), io))
        return kExitFailure;
    std::string out;
    // The header would break the one-object-per-line form, so it is left out with --json. A trace
    // without calls then prints nothing, and as text the header alone.
    if (!arguments.Has("--json"))
        out += kCallHeader;
    for (const analysis::Call& call : trace.analysis->Calls()) {
        if (arguments.Has("--json"))
            AppendCallJson(out, *trace.analysis, trace.buffer, call);
        else
            AppendCallLine(out, *trace.analysis, trace.buffer, call);
    }
    // The whole output is built first and written in one go, so a write error is reported once.
    return Write(io, out);
}

int RunProblems(std::span<const std::string_view> args, const CommandIo& io)
{
    const Arguments arguments(args, kCallsOptions, OperandRule::Allowed);
    if (arguments.WantsHelp())
        return PrintHelp(io, kProblemsUsage);
    if (arguments.Unexpected())
        return UsageError(io, "tovik problems", "unknown option '" + std::string(*arguments.Unexpected()) + "'",
                          kProblemsUsage);
    if (arguments.Operands().size() != 1)
        return UsageError(io, "tovik problems", {}, kProblemsUsage);
    AnalysedTrace trace;
    if (!trace.Load(std::string(arguments.Operands()[0]), io))
        return kExitFailure;
    std::string out;
    if (!arguments.Has("--json"))
        out += kProblemHeader;
    // The JSON form also names the call a problem belongs to; the text line leaves it out.
    for (const analysis::Problem& problem : trace.analysis->Problems()) {
        if (arguments.Has("--json"))
            AppendProblemJson(out, trace.buffer, problem);
        else
            platform::AppendFormat(out, kProblemLine, problem.record, TimeOfDay(trace.buffer, problem.record).c_str(),
                                   std::string(analysis::SeverityText(problem.severity)).c_str(), problem.text.c_str());
    }
    return Write(io, out);
}

// Checks all arguments before loading the trace, so a mistake in them is reported without reading
// the file. The ladder then goes to standard output as text or, with --svg, to a file.
int RunLadder(std::span<const std::string_view> args, const CommandIo& io)
{
    const Arguments arguments(args, kLadderOptions, OperandRule::Allowed);
    if (arguments.WantsHelp())
        return PrintHelp(io, kLadderUsage);
    if (arguments.Unexpected())
        return UsageError(io, "tovik ladder", "unknown option '" + std::string(*arguments.Unexpected()) + "'",
                          kLadderUsage);
    if (arguments.Operands().size() != 2)
        return UsageError(io, "tovik ladder", {}, kLadderUsage);
    // The upper bound fits a 32-bit int, so the cast further down cannot overflow.
    const auto number = ParseNumber(arguments.Operands()[1], 1, 999999999);
    if (!number)
        return UsageError(io, "tovik ladder", "CALL is a call number from 1 on", kLadderUsage);
    if (arguments.Has("--png"))
        return UsageError(io, "tovik ladder", "PNG pictures are drawn by the desktop program; use --svg", kLadderUsage);
    const auto svgPaths = arguments.Values("--svg");
    // Refuses a repeated --svg as well as an empty name; without the option the list is empty and
    // passes.
    if (svgPaths.size() > 1 || (svgPaths.size() == 1 && svgPaths[0].empty()))
        return UsageError(io, "tovik ladder", "--svg takes one output file", kLadderUsage);
    AnalysedTrace trace;
    if (!trace.Load(std::string(arguments.Operands()[0]), io))
        return kExitFailure;
    const int call = static_cast<int>(*number);
    // Calls are numbered from 1, so the count is itself a valid number: with three calls, 3 is
    // accepted and 4 is refused.
    if (call > static_cast<int>(trace.analysis->Calls().size())) {
        std::fprintf(io.err, "tovik ladder: the trace holds %zu calls; there is no call %d\n",
                     trace.analysis->Calls().size(), call);
        return kExitFailure;
    }
    const analysis::CallLadder ladder =
        analysis::BuildCallLadder(*trace.analysis, trace.buffer, call, arguments.Has("--frames"));
    if (svgPaths.empty())
        return Write(io, analysis::LadderText(ladder));
    const std::string path(svgPaths[0]);
    // The picture is built before the file is opened, because opening empties a file that already
    // has this name.
    const std::string svg = analysis::LadderSvg(ladder);
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        std::fprintf(io.err, "tovik ladder: cannot create %s: %s\n", path.c_str(), std::strerror(errno));
        return kExitFailure;
    }
    // The result is kept rather than acted on at once, so that the file is closed after a short
    // write too.
    const bool written = std::fwrite(svg.data(), 1, svg.size(), file) == svg.size();
    // fclose comes first in the condition so that it always runs. It writes out what is still
    // buffered, so a full disk may only show here.
    if (std::fclose(file) != 0 || !written) {
        std::fprintf(io.err, "tovik ladder: cannot write %s: %s\n", path.c_str(), std::strerror(errno));
        // Removes the incomplete picture so that it is not mistaken for a finished one; the
        // message comes first because this call can change errno.
        std::remove(path.c_str());
        return kExitFailure;
    }
    return kExitSuccess;
}

}  // namespace tovik::cli
