/*
 * Turns a line of filter text into a flat list of nodes and tests trace records against it.
 * Compile runs the Parser, which reads one token ahead and appends each node after its operands,
 * so the root is the last node. Matches wraps the list and one record in an Evaluation and walks
 * it recursively from that root. Parse errors travel as a ParseFailure exception that Compile
 * turns into a FilterError. An empty list means that every record passes.
 */
#include "analysis/TraceFilter.h"

#include "analysis/TraceAnalysis.h"
#include "platform/TextFormat.h"
#include "trace/ProtocolTables.h"

#include <array>

namespace tovik::analysis {

using namespace tovik::trace;
using platform::AppendFormat;
using platform::FormatText;

// And and Or use both operands of a node, Not uses the left one, and Field and Word are leaves.
enum class Op : std::uint8_t { And, Or, Not, Field, Word };
enum class Field : std::uint8_t { CallRef, Tei, Sapi, Message, Source, Cause, Call, Frame };

// One step of a compiled filter; op decides which members count. It owns its strings, so a filter
// does not depend on the text it was compiled from. For example "a or b and c" gives A, B, C,
// And(1,2), Or(0,3).
struct TraceFilter::Node {
    Op op = Op::Word;
    Field field = Field::CallRef;
    bool notEqual = false;
    // Operands are indices into the node list rather than pointers, so they stay valid when the
    // vector grows or the filter is moved. An operand has a lower index than the node using it, so
    // the walk ends.
    int left = -1;
    int right = -1;
    // The value for tei, sapi, cause, call and crv; the other fields leave it at -1.
    long number = -1;
    bool anyFlag = false;   // crv given as a value alone
    bool flag = false;
    Side side = Side::None;
    FrameKind frame = FrameKind::None;
    std::string text;       // upper case: the word, or the message name
    std::string altText;    // the message name with '_' read as a blank
};

namespace {

using Node = TraceFilter::Node;

struct FieldInfo {
    std::string_view name;
    Field field;
};

// A new field needs an entry here, a case in ReadValue and in FieldHolds, and its name in
// kUnknownField. The names go to %s through data(), so they must be literals that end in a zero.
constexpr FieldInfo kFields[] = {
    {"crv", Field::CallRef}, {"tei", Field::Tei},     {"sapi", Field::Sapi}, {"msg", Field::Message},
    {"src", Field::Source},  {"cause", Field::Cause}, {"call", Field::Call}, {"frame", Field::Frame},
};

constexpr std::string_view kAnd = "and";
constexpr std::string_view kOr = "or";
constexpr std::string_view kNot = "not";
constexpr std::string_view kSabmeAlias = "SABME";

// The limits are inclusive: a TEI has seven bits and a SAPI six, hence 127 and 63.
constexpr long kLargestTei = 127;
constexpr long kLargestSapi = 63;
constexpr long kLargestCause = 127;
constexpr long kLargestCallRef = 99999;

// The messages of a bad expression.
constexpr char kExpectedTerm[] = "a field test, a word or '(' is expected here";
constexpr char kExpectedTermAfter[] = "a term is expected after '%s'";
constexpr char kUnclosedParenthesis[] = "')' is missing for the '(' at %zu";
constexpr char kUnexpectedParenthesis[] = "')' without a '(' before it";
constexpr char kUnclosedQuote[] = "the quote is never closed";
constexpr char kUnexpectedCharacter[] = "'%c' is not allowed here";
constexpr char kComparisonWithoutField[] = "'%s' needs a field name before it";
// The list of names is written out by hand and has to follow kFields.
constexpr char kUnknownField[] = "'%s' is not a field (crv, tei, sapi, msg, src, cause, call, frame)";
constexpr char kMissingValue[] = "%s needs a value after '%s'";
// The bounds are printed with %ld, so they must be passed as long.
constexpr char kNumberRange[] = "%s takes a number from %ld to %ld";
constexpr char kBadCallRef[] = "crv takes a call reference such as D00001 or O00005, or its value";
constexpr char kBadSource[] = "src takes NT or TE";
constexpr char kUnknownMessage[] = "no message is called '%s'";
constexpr char kUnknownFrame[] = "no frame type is called '%s'";

// Folds ASCII letters only, whatever the locale; other bytes pass unchanged, so letters outside
// ASCII match only in the same case.
char Upper(char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

std::string UpperText(std::string_view text)
{
    std::string upper(text);
    for (char& c : upper)
        c = Upper(c);
    return upper;
}

bool SameWord(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (Upper(a[i]) != Upper(b[i]))
            return false;
    }
    return true;
}

// Whether needle (upper case, not empty) occurs in text, case not counting.
bool ContainsUpper(std::string_view text, std::string_view needle)
{
    if (needle.size() > text.size())
        return false;
    // Reading needle[0] is why the needle may not be empty; ParseUnary refuses an empty word
    // before it can get here.
    const char first = needle[0];
    for (std::size_t i = 0; i + needle.size() <= text.size(); ++i) {
        if (Upper(text[i]) != first)
            continue;
        std::size_t k = 1;
        while (k < needle.size() && Upper(text[i + k]) == needle[k])
            ++k;
        if (k == needle.size())
            return true;
    }
    return false;
}

// Characters that may stand in an unquoted word. The signs ( ) = ! and the quote are left out, so
// they end a word and "tei=64" splits into three tokens without blanks. Bytes from 0x80 up are
// accepted so that text outside ASCII needs no quotes.
bool IsWordCharacter(char c)
{
    const auto u = static_cast<unsigned char>(c);
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || u >= 0x80)
        return true;
    return std::string_view("-_.:/#'*+").find(c) != std::string_view::npos;
}

enum class TokenKind : std::uint8_t { End, Open, Close, Equal, NotEqual, Word };

struct Token {
    TokenKind kind = TokenKind::End;
    std::size_t offset = 0;
    std::string_view text;  // a word without its quotes
    bool quoted = false;
};

struct ParseFailure {
    FilterError error;
};

// Recursive descent with one method per level of binding: ParseOr calls ParseAnd, which calls
// ParseUnary. Each method starts with m_token on its first token and leaves it on the first token
// it did not use. A parser serves one text only, because Parse moves the nodes out.
class Parser {
public:
    // Reading the first token can already throw, so the construction belongs inside the try block
    // of Compile.
    explicit Parser(std::string_view text) : m_text(text) { Advance(); }

    std::vector<Node> Parse()
    {
        // Text of blanks alone also ends here and gives the empty program.
        if (m_token.kind == TokenKind::End)
            return {};
        ParseOr();
        if (m_token.kind == TokenKind::Close)
            Fail(m_token.offset, kUnexpectedParenthesis);
        // What can still be left is a comparison sign, as in "tei=64=3", which fails at offset 6.
        if (m_token.kind != TokenKind::End)
            Fail(m_token.offset, kExpectedTerm);
        return std::move(m_nodes);
    }

private:
    [[noreturn]] void Fail(std::size_t offset, std::string message)
    {
        throw ParseFailure{FilterError{offset, std::move(message)}};
    }

    // Reads the next token into m_token. At the end of the text the kind stays End and the offset
    // is the text's length, so an error about something absent points just past the last
    // character.
    void Advance()
    {
        while (m_at < m_text.size() && (m_text[m_at] == ' ' || m_text[m_at] == '\t'))
            ++m_at;
        m_token = Token{};
        m_token.offset = m_at;
        if (m_at >= m_text.size())
            return;
        const char c = m_text[m_at];
        if (c == '(' || c == ')' || c == '=') {
            m_token.kind = c == '(' ? TokenKind::Open : c == ')' ? TokenKind::Close : TokenKind::Equal;
            ++m_at;
            return;
        }
        // An exclamation mark is good only as the start of "!="; negation is written with the word
        // "not".
        if (c == '!') {
            if (m_at + 1 < m_text.size() && m_text[m_at + 1] == '=') {
                m_token.kind = TokenKind::NotEqual;
                m_at += 2;
                return;
            }
            Fail(m_at, FormatText(kUnexpectedCharacter, c));
        }
        // There is no escape, so a quoted text cannot hold a quote. For "user busy" at offset 0
        // the closing quote is at 10 and the text is the 9 characters between; the token's offset
        // stays at the opening quote.
        if (c == '"') {
            const std::size_t close = m_text.find('"', m_at + 1);
            if (close == std::string_view::npos)
                Fail(m_at, kUnclosedQuote);
            m_token.kind = TokenKind::Word;
            m_token.quoted = true;
            m_token.text = m_text.substr(m_at + 1, close - m_at - 1);
            m_at = close + 1;
            return;
        }
        if (!IsWordCharacter(c))
            Fail(m_at, FormatText(kUnexpectedCharacter, c));
        const std::size_t begin = m_at;
        while (m_at < m_text.size() && IsWordCharacter(m_text[m_at]))
            ++m_at;
        m_token.kind = TokenKind::Word;
        m_token.text = m_text.substr(begin, m_at - begin);
    }

    // Quotes take away a keyword's meaning, so that the words "and", "or" and "not" can be
    // searched for when quoted.
    bool IsKeyword(std::string_view keyword) const
    {
        return m_token.kind == TokenKind::Word && !m_token.quoted && SameWord(m_token.text, keyword);
    }

    // "not" counts as the start of a term; an unquoted "and" or "or" does not, which is what stops
    // ParseAnd from taking "or" as a search word.
    bool StartsTerm() const
    {
        if (m_token.kind == TokenKind::Open)
            return true;
        return m_token.kind == TokenKind::Word && !IsKeyword(kAnd) && !IsKeyword(kOr);
    }

    int Add(Node node)
    {
        m_nodes.push_back(std::move(node));
        return static_cast<int>(m_nodes.size()) - 1;
    }

    int Binary(Op op, int left, int right)
    {
        Node node;
        node.op = op;
        node.left = left;
        node.right = right;
        return Add(std::move(node));
    }

    int ParseOr()
    {
        int left = ParseAnd();
        while (IsKeyword(kOr)) {
            Advance();
            if (!StartsTerm())
                Fail(m_token.offset, FormatText(kExpectedTermAfter, kOr.data()));
            // ParseAnd adds the right side before Binary adds its own node, which keeps operands
            // ahead of their operator. Chains group to the left: "a or b or c" is (a or b) or c.
            left = Binary(Op::Or, left, ParseAnd());
        }
        return left;
    }

    int ParseAnd()
    {
        int left = ParseUnary();
        // Goes on after an "and" or when another term simply follows, so "busy tei=64" and "busy
        // and tei=64" give the same nodes.
        for (;;) {
            if (IsKeyword(kAnd)) {
                Advance();
                if (!StartsTerm())
                    Fail(m_token.offset, FormatText(kExpectedTermAfter, kAnd.data()));
            } else if (!StartsTerm()) {
                return left;
            }
            left = Binary(Op::And, left, ParseUnary());
        }
    }

    int ParseUnary()
    {
        switch (m_token.kind) {
        case TokenKind::End: Fail(m_token.offset, kExpectedTerm);
        case TokenKind::Close: Fail(m_token.offset, kUnexpectedParenthesis);
        case TokenKind::Equal: Fail(m_token.offset, FormatText(kComparisonWithoutField, "="));
        case TokenKind::NotEqual: Fail(m_token.offset, FormatText(kComparisonWithoutField, "!="));
        case TokenKind::Open: {
            const std::size_t open = m_token.offset;
            Advance();
            // Checked here because ParseOr would report the ')' of "()" as having no '(' before
            // it.
            if (m_token.kind == TokenKind::Close || m_token.kind == TokenKind::End)
                Fail(m_token.offset, kExpectedTerm);
            const int inner = ParseOr();
            if (m_token.kind != TokenKind::Close)
                Fail(m_token.offset, FormatText(kUnclosedParenthesis, open));
            Advance();
            return inner;
        }
        case TokenKind::Word: break;
        }
        if (IsKeyword(kAnd) || IsKeyword(kOr))
            Fail(m_token.offset, kExpectedTerm);
        if (IsKeyword(kNot)) {
            Advance();
            if (!StartsTerm())
                Fail(m_token.offset, FormatText(kExpectedTermAfter, kNot.data()));
            Node node;
            node.op = Op::Not;
            // Takes just one term, so "not a b" means (not a) and b, while "not (a b)" negates
            // both. Repeated "not" nests.
            node.left = ParseUnary();
            return Add(std::move(node));
        }
        // The word is copied because Advance overwrites m_token; only the token after it tells a
        // field test from a plain word.
        const Token word = m_token;
        Advance();
        if (m_token.kind == TokenKind::Equal || m_token.kind == TokenKind::NotEqual)
            return ParseField(word);
        Node node;
        node.op = Op::Word;
        node.text = UpperText(word.text);
        // Only a pair of quotes with nothing between them leads here.
        if (node.text.empty())
            Fail(word.offset, kExpectedTerm);
        return Add(std::move(node));
    }

    int ParseField(const Token& name)
    {
        const FieldInfo* info = nullptr;
        for (const FieldInfo& candidate : kFields) {
            // A quoted name is never a field, so "tei" in quotes followed by =64 is refused as
            // unknown.
            if (!name.quoted && SameWord(candidate.name, name.text))
                info = &candidate;
        }
        const std::string nameText(name.text);
        if (!info)
            Fail(name.offset, FormatText(kUnknownField, nameText.c_str()));
        Node node;
        node.op = Op::Field;
        node.field = info->field;
        // The comparison has to be noted before Advance moves on to the value.
        node.notEqual = m_token.kind == TokenKind::NotEqual;
        const char* comparison = node.notEqual ? "!=" : "=";
        Advance();
        if (m_token.kind != TokenKind::Word)
            Fail(m_token.offset, FormatText(kMissingValue, info->name.data(), comparison));
        const Token value = m_token;
        Advance();
        ReadValue(node, *info, value);
        return Add(std::move(node));
    }

    // Both bounds are allowed. With tei=200 the number exceeds 127 and the error names the field
    // and the range 0 to 127.
    void ReadNumber(Node& node, const FieldInfo& info, const Token& value, long low, long high)
    {
        node.number = ParseDecimal(value.text);
        if (node.number < low || node.number > high)
            Fail(value.offset, FormatText(kNumberRange, info.name.data(), low, high));
    }

    void ReadValue(Node& node, const FieldInfo& info, const Token& value)
    {
        const std::string upper = UpperText(value.text);
        switch (info.field) {
        case Field::Tei: ReadNumber(node, info, value, 0, kLargestTei); break;
        case Field::Sapi: ReadNumber(node, info, value, 0, kLargestSapi); break;
        case Field::Cause: ReadNumber(node, info, value, 0, kLargestCause); break;
        // Starts at 1 because CallOfRecord gives 0 for a record outside any call. The upper bound
        // fits a 32-bit integer.
        case Field::Call: ReadNumber(node, info, value, 1, 999999999); break;
        case Field::CallRef: {
            const bool lettered = !upper.empty() && (upper[0] == kCallRefFlagSetLetter || upper[0] == kCallRefFlagClearLetter);
            // With a letter, as in D00001, the flag is fixed by that letter and the number is 1; a
            // bare 1 sets anyFlag and leaves the flag out of the comparison.
            node.anyFlag = !lettered;
            node.flag = lettered && upper[0] == kCallRefFlagSetLetter;
            node.number = ParseDecimal(lettered ? std::string_view(upper).substr(1) : std::string_view(upper));
            if (node.number < 0 || node.number > kLargestCallRef)
                Fail(value.offset, kBadCallRef);
            break;
        }
        case Field::Source:
            if (upper == kSourceNetwork)
                node.side = Side::Network;
            else if (upper == kSourceTerminal)
                node.side = Side::Terminal;
            else
                Fail(value.offset, kBadSource);
            break;
        case Field::Message: {
            node.text = upper;
            // Both spellings are kept, so RELEASE_COMPLETE can be written without quotes and still
            // find a message shown with a blank.
            node.altText = upper;
            for (char& c : node.altText) {
                if (c == '_')
                    c = ' ';
            }
            const std::string_view teiFormat = kTeiMessageFormat.Text();
            // The fixed part of the TEI message format, up to its first placeholder. A name that
            // starts with it must continue with a known TEI message type.
            const std::string_view teiPrefix = teiFormat.substr(0, teiFormat.find('%'));
            const bool teiMessage = std::string_view(upper).starts_with(teiPrefix) &&
                                    TeiMessageTypeByName(std::string_view(upper).substr(teiPrefix.size())) >= 0;
            if (!teiMessage && MessageTypeByName(node.text) < 0 && MessageTypeByName(node.altText) < 0)
                Fail(value.offset, FormatText(kUnknownMessage, std::string(value.text).c_str()));
            break;
        }
        case Field::Frame:
            node.frame = FrameKindByName(upper == kSabmeAlias ? UnnumberedFrameName(kUnnumberedSabme) : upper);
            if (node.frame == FrameKind::None)
                Fail(value.offset, FormatText(kUnknownFrame, std::string(value.text).c_str()));
            break;
        }
    }

    std::string_view m_text;
    std::size_t m_at = 0;
    Token m_token;
    std::vector<Node> m_nodes;
};

// The message text equals the name, or is a TEI message that starts with it.
// The message is the one named, with or without the facts that follow its name ("ID_ASN R:..."),
// but not another message whose name goes on from it (CONNECT is not CONNECT ACKNOWLEDGE).
bool MessageIs(std::string_view message, const Node& node)
{
    for (const std::string& name : {node.text, node.altText}) {
        if (message.size() < name.size() || !SameWord(message.substr(0, name.size()), name))
            continue;
        if (message.size() == name.size())
            return true;
        if (message[name.size()] == ' ' && MessageTypeByName(message) < 0)
            return true;
    }
    return false;
}

// The word must already be in upper case and not empty, as ParseUnary leaves it.
bool HasWord(const CTraceRecord& record, const std::string& word)
{
    if (ContainsUpper(record.TextView(SummaryText::Message), word))
        return true;
    const int count = record.GetElementCount();
    for (int i = 0; i < count; ++i) {
        if (ContainsUpper(record.GetElementAt(i)->MnemonicView(), word))
            return true;
    }
    return false;
}

// One matching cause element is enough; elements with an empty name are passed over.
bool HasCause(const CTraceRecord& record, long value)
{
    const int count = record.GetElementCount();
    for (int i = 0; i < count; ++i) {
        const CDecodedElement& element = *record.GetElementAt(i);
        if (!element.NameView().empty() && ElementIdentifier(element) == kIeCause && CauseValue(element) == value)
            return true;
    }
    return false;
}

// Holds references only, so it must not outlive the call to Matches. Facts that are passed in
// replace reading the record's texts and must therefore belong to the same record.
struct Evaluation {
    const std::vector<Node>& nodes;
    const CTraceRecord& record;
    int index;
    const TraceAnalysis* analysis;
    const RecordFacts* facts;  // when the caller has them; each test otherwise reads its one text

    AddressFacts Address() const
    {
        if (facts)
            return AddressFacts{facts->sapi, facts->tei, facts->command};
        return ReadAddressText(record.TextView(SummaryText::Address));
    }

    bool FieldHolds(const Node& node) const
    {
        switch (node.field) {
        case Field::Tei: return Address().tei == node.number;
        case Field::Sapi: return Address().sapi == node.number;
        case Field::Source:
            return (facts ? facts->side : SideOfSourceText(record.TextView(SummaryText::Source))) == node.side;
        case Field::Frame:
            return (facts ? facts->frame : FrameKindByName(record.TextView(SummaryText::FrameType))) == node.frame;
        case Field::CallRef: {
            const CallRefFacts callRef = ReadCallRefText(record.TextView(SummaryText::CallRef));
            // A record without a call reference fails the test whatever the number, so it passes
            // crv!=1.
            return callRef.present && callRef.value == node.number && (node.anyFlag || callRef.flag == node.flag);
        }
        case Field::Message: return MessageIs(record.TextView(SummaryText::Message), node);
        case Field::Cause: return HasCause(record, node.number);
        // Without an analysis this is false, and so call!=3 holds for every record.
        case Field::Call: return analysis && analysis->CallOfRecord(index) == node.number;
        }
        return false;
    }

    // Evaluates the node at the given index and, through it, its operands. And and Or skip the
    // right side once the left one decides.
    bool Holds(int at) const
    {
        const Node& node = nodes[static_cast<std::size_t>(at)];
        switch (node.op) {
        case Op::And: return Holds(node.left) && Holds(node.right);
        case Op::Or: return Holds(node.left) || Holds(node.right);
        case Op::Not: return !Holds(node.left);
        case Op::Word: return HasWord(record, node.text);
        // Turns the result round for "!=". This also lets through records that lack the field:
        // cause!=17 passes a record with no cause element.
        case Op::Field: return FieldHolds(node) != node.notEqual;
        }
        return false;
    }
};

}  // namespace

// These are defined here because the vector of nodes needs the complete Node, which the header
// only declares. Declaring the moves also rules out copying.
TraceFilter::TraceFilter() = default;
TraceFilter::~TraceFilter() = default;
TraceFilter::TraceFilter(TraceFilter&&) noexcept = default;
TraceFilter& TraceFilter::operator=(TraceFilter&&) noexcept = default;
TraceFilter::TraceFilter(std::vector<Node> program) : m_program(std::move(program)) {}

// On success error is left untouched. Only parse failures become an empty result; other
// exceptions, such as running out of memory, reach the caller.
std::optional<TraceFilter> TraceFilter::Compile(std::string_view text, FilterError* error)
{
    try {
        return TraceFilter(Parser(text).Parse());
    } catch (const ParseFailure& failure) {
        if (error)
            *error = failure.error;
        return std::nullopt;
    }
}

bool TraceFilter::PassesEverything() const
{
    return m_program.empty();
}

// Looks at every node, so a call test inside "not" or parentheses counts too.
bool TraceFilter::UsesCalls() const
{
    for (const Node& node : m_program) {
        if (node.op == Op::Field && node.field == Field::Call)
            return true;
    }
    return false;
}

// The index is used only to look up the record's call, so it must be the record's position in that
// analysis.
bool TraceFilter::Matches(const CTraceRecord& record, int index, const TraceAnalysis* analysis,
                          const RecordFacts* facts) const
{
    if (m_program.empty())
        return true;
    const Evaluation evaluation{m_program, record, index, analysis, facts};
    // The root is the last node built.
    return evaluation.Holds(static_cast<int>(m_program.size()) - 1);
}

}  // namespace tovik::analysis
