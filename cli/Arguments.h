#pragma once
// The one argument parser of the tovik commands. A command names its options; the parser sorts
// its arguments into the options given, in order, and the operands, and finds the first argument
// it does not know. "--help" or "-h" anywhere asks for the command's usage. An option that takes a
// value takes the next argument unless that looks like an option itself (then, as at the end, the
// value is empty); the command checks the value. An argument that starts with "-" (but is not "-"
// alone) is an option.

#include "cli/Commands.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tovik::cli {

struct OptionSpec {
    std::string_view name;  // "--count"
    bool takesValue = false;
};

// Whether a command takes operands at all; one that does not finds an operand as unexpected as
// an unknown option.
enum class OperandRule { None, Allowed };

class Arguments {
public:
    struct Given {
        std::string_view name;
        std::string_view value;  // empty for a flag
    };

    Arguments(std::span<const std::string_view> args, std::span<const OptionSpec> options, OperandRule operands);

    bool WantsHelp() const { return m_help; }
    // The first argument that is neither a known option nor an operand the command takes.
    std::optional<std::string_view> Unexpected() const { return m_unexpected; }

    bool Has(std::string_view name) const;
    // Every value given for the option, in order.
    std::vector<std::string_view> Values(std::string_view name) const;
    const std::vector<Given>& Options() const { return m_given; }
    const std::vector<std::string_view>& Operands() const { return m_operands; }

private:
    bool m_help = false;
    std::optional<std::string_view> m_unexpected;
    std::vector<Given> m_given;
    std::vector<std::string_view> m_operands;
};

// A whole decimal number from low to high; none for anything else (signs, blanks, empty text).
std::optional<std::uint32_t> ParseNumber(std::string_view text, std::uint32_t low, std::uint32_t high);

// What is wrong with an argument Unexpected() found: "unknown option 'X'" or "unexpected argument 'X'".
std::string DescribeUnexpected(std::string_view argument);

// The command's usage on standard output, for --help: kExitSuccess.
int PrintHelp(const CommandIo& io, const char* usage);
// "WHO: PROBLEM" (left out when problem is empty) and the usage on standard error: kExitUsage.
int UsageError(const CommandIo& io, std::string_view who, std::string_view problem, const char* usage);

}  // namespace tovik::cli
