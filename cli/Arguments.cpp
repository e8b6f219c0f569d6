/*
 * Splits the arguments once, in the constructor; after that an Arguments object is only read. It
 * stores views, not copies, so the argument strings and the option names must outlive it. The
 * constructor reports nothing itself: it records what it found, and the command decides between
 * PrintHelp and UsageError.
 */
#include "cli/Arguments.h"

#include <algorithm>
#include <charconv>

namespace tovik::cli {
namespace {

bool IsHelp(std::string_view arg)
{
    return arg == "--help" || arg == "-h";
}

bool LooksLikeOption(std::string_view arg)
{
    return arg.size() > 1 && arg[0] == '-';
}

}  // namespace

Arguments::Arguments(std::span<const std::string_view> args, std::span<const OptionSpec> options,
                     OperandRule operands)
{
    m_help = std::any_of(args.begin(), args.end(), IsHelp);
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        if (IsHelp(arg))
            continue;
        // The whole argument must equal the name, so "--side=nt" does not match "--side" and ends
        // up as unexpected.
        const auto known = std::find_if(options.begin(), options.end(),
                                        [&](const OptionSpec& option) { return option.name == arg; });
        if (known != options.end()) {
            // For "--side nt" the value is "nt", and i moves past it so that it is not also sorted
            // as an operand. For "--side -5" the value stays empty and "-5" is examined in its own
            // turn.
            std::string_view value;
            // A value that looks like an option is one forgotten: the value is missing.
            if (known->takesValue && i + 1 < args.size() && !LooksLikeOption(args[i + 1]))
                value = args[++i];
            m_given.push_back(Given{known->name, value});
        } else if (!LooksLikeOption(arg) && operands == OperandRule::Allowed) {
            m_operands.push_back(arg);
        } else if (!m_unexpected) {
            m_unexpected = arg;
        }
    }
}

bool Arguments::Has(std::string_view name) const
{
    return std::any_of(m_given.begin(), m_given.end(), [&](const Given& given) { return given.name == name; });
}

std::vector<std::string_view> Arguments::Values(std::string_view name) const
{
    std::vector<std::string_view> values;
    for (const Given& given : m_given)
        if (given.name == name)
            values.push_back(given.value);
    return values;
}

std::optional<std::uint32_t> ParseNumber(std::string_view text, std::uint32_t low, std::uint32_t high)
{
    std::uint32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops at the first character that is no digit: "12x" yields 12 with end at the x,
    // so end must be the end of the text. Too many digits for 32 bits show up in error.
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || value < low || value > high)
        return std::nullopt;
    return value;
}

int PrintHelp(const CommandIo& io, const char* usage)
{
    std::fputs(usage, io.out);
    return kExitSuccess;
}

std::string DescribeUnexpected(std::string_view argument)
{
    const char* what = LooksLikeOption(argument) ? "unknown option '" : "unexpected argument '";
    return what + std::string(argument) + "'";
}

int UsageError(const CommandIo& io, std::string_view who, std::string_view problem, const char* usage)
{
    if (!problem.empty())
        std::fprintf(io.err, "%.*s: %.*s\n", static_cast<int>(who.size()), who.data(), static_cast<int>(problem.size()),
                     problem.data());
    std::fputs(usage, io.err);
    return kExitUsage;
}

}  // namespace tovik::cli
