// The commands' argument parser, and the program's own options.

#include "cli/Arguments.h"
#include "tests/cli/CliTestSupport.h"

#include <gtest/gtest.h>

#include <limits>

namespace tovik::cli {
namespace {

// The known names for the first test: --count takes a value, --json takes none. Other arguments
// that look like options are unknown to a parser built on this table.
constexpr OptionSpec kOptions[] = {{"--count", true}, {"--json"}};

// Holds the parser's answers as owned strings, so a result can outlive the Arguments object it
// came from and stand beside a literal in the case table.
struct Parsed {
    bool help = false;
    std::string unexpected;  // "" for none
    std::vector<std::string> given;     // "name=value"
    std::vector<std::string> operands;
    bool operator==(const Parsed&) const = default;
};

Parsed Parse(std::vector<std::string_view> args, OperandRule rule)
{
    const Arguments arguments(args, kOptions, rule);
    Parsed parsed;
    parsed.help = arguments.WantsHelp();
    // "" stands for no unexpected argument, so an empty argument reported as unexpected would look
    // the same; no row passes one.
    parsed.unexpected = std::string(arguments.Unexpected().value_or(""));
    // Joins name and value with "=", so --json, which has no value, reads "--json=". A --count
    // whose value is missing reads "--count=" in the same way.
    for (const Arguments::Given& given : arguments.Options())
        parsed.given.push_back(std::string(given.name) + "=" + std::string(given.value));
    parsed.operands.assign(arguments.Operands().begin(), arguments.Operands().end());
    return parsed;
}

// Each row gives the arguments, whether operands are allowed, and the full result. Only the first
// unexpected argument is kept: "--bogus", "-x", "a" reports --bogus, yet parsing goes on and still
// collects "a". Where operands are not allowed an operand is itself unexpected, so "a", "--bogus"
// reports "a".
TEST(Arguments, SortsOptionsOperandsAndTheFirstUnknown)
{
    const OperandRule allowed = OperandRule::Allowed;
    const OperandRule none = OperandRule::None;
    const struct Case {
        std::vector<std::string_view> args;
        OperandRule rule;
        Parsed expected;
    } cases[] = {
        {{}, allowed, {}},
        {{"a.log", "--json"}, allowed, {false, "", {"--json="}, {"a.log"}}},
        {{"--count", "5", "--count", "7"}, none, {false, "", {"--count=5", "--count=7"}, {}}},
        // A value option takes the next argument unless it looks like an option: then, as at the
        // end, its value is missing.
        {{"--count", "--json"}, none, {false, "", {"--count=", "--json="}, {}}},
        {{"--count", "--frob"}, none, {false, "--frob", {"--count="}, {}}},
        {{"--json", "--count"}, none, {false, "", {"--json=", "--count="}, {}}},
        {{"--count", "-"}, none, {false, "", {"--count=-"}, {}}},
        {{"--bogus", "-x", "a"}, allowed, {false, "--bogus", {}, {"a"}}},
        {{"a", "--bogus"}, none, {false, "a", {}, {}}},
        {{"-"}, allowed, {false, "", {}, {"-"}}},
        {{"-"}, none, {false, "-", {}, {}}},
        // Help anywhere, whatever else is wrong.
        {{"--bogus", "-h"}, none, {true, "--bogus", {}, {}}},
        {{"a", "--help"}, allowed, {true, "", {}, {"a"}}},
        {{"--count", "--help"}, none, {true, "", {"--count="}, {}}},
    };
    // Compares field by field, so that a failure names the part that differs, and the trace shows
    // the arguments of the row.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        const Parsed parsed = Parse(c.args, c.rule);
        EXPECT_EQ(parsed.help, c.expected.help);
        EXPECT_EQ(parsed.unexpected, c.expected.unexpected);
        EXPECT_EQ(parsed.given, c.expected.given);
        EXPECT_EQ(parsed.operands, c.expected.operands);
    }
    // Values gathers a repeated option's values in the order given, here "1" then "2", although
    // --json stands between them. Has answers false for a name the table does not hold.
    const std::vector<std::string_view> args{"--count", "1", "--json", "--count", "2"};
    const Arguments arguments(args, kOptions, OperandRule::None);
    EXPECT_TRUE(arguments.Has("--json"));
    EXPECT_FALSE(arguments.Has("--other"));
    EXPECT_EQ(arguments.Values("--count"), (std::vector<std::string_view>{"1", "2"}));
}

TEST(Arguments, NumbersAreWholeAndInRange)
{
    constexpr std::uint32_t kMost = std::numeric_limits<std::uint32_t>::max();
    // The texts "5x", " 5" and "+5" would all be in range if the parser stopped early, skipped
    // blanks or took a sign, so their refusal shows that only plain digits count. Both bounds are
    // inclusive: 1 and 10 pass, 0 and 11 do not. 4294967295 is the largest 32-bit value, and one
    // more is refused.
    const struct {
        std::string_view text;
        std::uint32_t low, high;
        std::optional<std::uint32_t> value;
    } cases[] = {
        {"1", 1, 10, 1},   {"10", 1, 10, 10},         {"0", 1, 10, std::nullopt},   {"11", 1, 10, std::nullopt},
        {"", 1, 10, std::nullopt}, {"5x", 1, 10, std::nullopt}, {" 5", 1, 10, std::nullopt}, {"-5", 0, 10, std::nullopt},
        {"+5", 0, 10, std::nullopt}, {"4294967295", 1, kMost, kMost}, {"4294967296", 1, kMost, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ParseNumber(c.text, c.low, c.high), c.value);
    }
}

TEST(Arguments, UsageErrorsNameTheCommandAndShowTheUsage)
{
    // Pairs a command line with the text its error output must begin with. The loop keeps the
    // temporary vector alive, so the references args and first stay valid to its end.
    for (const auto& [args, first] : std::vector<std::pair<std::vector<std::string_view>, std::string>>{
             {{"records", "--bogus", "a.log"}, "tovik records: unknown option '--bogus'\n"},
             {{"list", "-x", "a.log"}, "tovik list: unknown option '-x'"},
             {{"capture", "extra"}, "tovik capture: unexpected argument 'extra'\n"},
             {{"capture", "--save", "--text", "a.txt"}, "tovik capture: --save wants a file name\n"},
             {{"capture", "--text"}, "tovik capture: --text wants a file name\n"},
             {{"capture", "--seconds", "0"}, "tovik capture: --seconds wants a positive number\n"},
             {{"capture", "--save", "a.log", "--text", "b.txt"}, "tovik capture: one --save FILE or --text FILE\n"},
             {{"stats", "--watch", "now"}, "tovik stats: unexpected argument 'now'\n"},
             {{"status", "x"}, "tovik status: unexpected argument 'x' (it takes no arguments)\n"},
             {{"config", "--frob"}, "tovik config: unknown option '--frob' (it takes no arguments)\n"},
             {{"diag"}, "tovik diag: the report's file name is missing\n"},
             {{"diag", "--frob"}, "tovik diag: unknown option '--frob'\n"},
             {{"diag", "a", "b"}, "tovik diag: one report file only\n"},
             {{"simulate", "a.log", "b.log"}, "tovik simulate: one output file only\n"},
             {{"records"}, "tovik records: one trace log\n"},
             {{"list", "a.log", "b.log"}, "tovik list: one trace log\n"},
             {{"export", "a.log"}, "tovik export: a trace log and the listing's name\n"},
         }) {
        SCOPED_TRACE(testing::PrintToString(args));
        const clitest::RunResult result = clitest::RunCli(args);
        EXPECT_EQ(result.status, kExitUsage);
        EXPECT_EQ(result.out, "");
        // rfind from position 0 can match only at the start, so this is a prefix test. A row
        // without a final line feed, as the one for list -x, leaves the rest of its line open.
        EXPECT_EQ(result.err.rfind(first, 0), 0u) << result.err;
        // args[0] is the command, so the usage shown must be that command's own and not the
        // program's general one.
        EXPECT_NE(result.err.find("usage: tovik " + std::string(args[0])), std::string::npos);
    }
}

TEST(Tovik, VersionAndHelp)
{
    const clitest::RunResult version = clitest::RunCli({"--version"});
    EXPECT_EQ(version.status, kExitSuccess);
    // Only the fixed start is compared, so the test does not depend on the version that follows.
    EXPECT_EQ(version.out.rfind("tovik (TOVIKMON for Linux) ", 0), 0u) << version.out;
    EXPECT_EQ(version.err, "");

    for (std::string_view command : {"records", "list", "capture", "status", "simulate", "diag"}) {
        SCOPED_TRACE(command);
        // The unknown option comes first, yet help wins: the usage goes to standard output, the
        // status is success and no error is printed.
        const clitest::RunResult help = clitest::RunCli({command, "--bogus", "--help"});
        EXPECT_EQ(help.status, kExitSuccess);
        EXPECT_EQ(help.out.rfind("usage: tovik " + std::string(command), 0), 0u);
        EXPECT_EQ(help.err, "");
    }
}

}  // namespace
}  // namespace tovik::cli
