/*
 * Turns the text of a .reg export into an in-memory tree of keys and values and answers read-only
 * queries on it. On first use the file is located, read whole, converted to 8-bit text and parsed
 * line by line; the finished tree is installed in one process-wide slot guarded by a mutex. A tree
 * is not changed once installed, so open keys read it without locking, each holding a share that
 * keeps it alive after a replacement. Loading always ends with a usable tree: when the file is
 * absent, unreadable or malformed, a message is shown and an empty tree stands in.
 */
#include "platform/Registry.h"

#include "platform/DataPaths.h"
#include "platform/MessageHooks.h"
#include "platform/TextFormat.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <sys/stat.h>
#include <vector>

namespace tovik::platform {

// One key with its subkeys and values. Both maps are indexed by the result of Fold, so each
// lookup, insertion and removal must fold the name first; the spelling used in the file is not
// kept. Children are held by unique_ptr, so a node keeps its address while siblings come and go,
// and erasing a child frees its whole subtree.
struct RegistryKey::Node {
    struct Value {
        std::uint32_t type;
        std::vector<std::uint8_t> data;
    };
    std::map<std::string, std::unique_ptr<Node>> keys;  // by folded name
    std::map<std::string, Value> values;                // by folded name
};

struct RegistryKey::Tree {
    Node localMachine;
};

namespace {

using Node = RegistryKey::Node;
using Tree = RegistryKey::Tree;

// Compared exactly, case included, with the first line that is neither blank nor a comment.
constexpr std::string_view kHeader4 = "REGEDIT4";
constexpr std::string_view kHeader5 = "Windows Registry Editor Version 5.00";

// Names compare as the original does, without regard to case (ASCII and Latin-1 letters).
std::string Fold(std::string_view name)
{
    std::string folded(name);
    for (char& c : folded) {
        // The cast matters where char is signed: 0xC9 would otherwise be negative and fail the
        // range tests. With it, 0xC9 becomes 0xE9. 0xD7 is left out because it is the
        // multiplication sign, which has no lower case.
        auto u = static_cast<unsigned char>(c);
        if ((u >= 'A' && u <= 'Z') || (u >= 0xC0 && u <= 0xDE && u != 0xD7))
            c = static_cast<char>(u + 0x20);
    }
    return folded;
}

// Calls visit for every non-empty part of a backslash-separated key path; stops when it returns false.
template <typename Visit>
bool ForEachPart(std::string_view path, Visit&& visit)
{
    while (!path.empty()) {
        auto slash = path.find('\\');
        // Without a backslash, slash is npos and substr takes all that is left. "A\\B\" therefore
        // yields A, an empty part that is skipped, and B; an empty path visits nothing and counts
        // as success.
        std::string_view part = path.substr(0, slash);
        if (!part.empty() && !visit(part))
            return false;
        if (slash == std::string_view::npos)
            break;
        path.remove_prefix(slash + 1);
    }
    return true;
}

// The file as 8-bit text: a UTF-16LE or UTF-8 file is converted to Latin-1, '?' for what it lacks.
std::string ToLatin1(std::string_view bytes)
{
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    std::string text;
    if (bytes.size() >= 2 && byte(0) == 0xFF && byte(1) == 0xFE) {
        text.reserve(bytes.size() / 2);
        // Units are little-endian, so the bytes E9 00 give 0xE9. An odd byte at the end of the
        // file is dropped.
        for (std::size_t i = 2; i + 1 < bytes.size(); i += 2) {
            unsigned unit = byte(i) | (byte(i + 1) << 8);
            if (unit >= 0xD800 && unit <= 0xDBFF && i + 3 < bytes.size())
                i += 2;  // a surrogate pair is one character, and not a Latin-1 one
            text += unit <= 0xFF ? static_cast<char>(unit) : '?';
        }
        return text;
    }
    if (bytes.size() >= 3 && byte(0) == 0xEF && byte(1) == 0xBB && byte(2) == 0xBF) {
        for (std::size_t i = 3; i < bytes.size();) {
            unsigned char lead = byte(i);
            // The length comes from the high bits of the lead byte. A byte that cannot lead a
            // sequence counts as length 1 and becomes '?', so the loop always moves forward.
            std::size_t length = lead < 0x80 ? 1 : (lead >> 5) == 6 ? 2 : (lead >> 4) == 14 ? 3 : (lead >> 3) == 30 ? 4 : 1;
            // Only leads up to 0xC3 can encode characters up to 0xFF. C3 A9 gives (3 << 6) | 0x29
            // = 0xE9; longer sequences and higher leads become a single '?'.
            if (length == 2 && i + 1 < bytes.size() && lead <= 0xC3)
                text += static_cast<char>(((lead & 0x03) << 6) | (byte(i + 1) & 0x3F));
            else
                text += length == 1 && lead < 0x80 ? static_cast<char>(lead) : '?';
            i += length;
        }
        return text;
    }
    return std::string(bytes);
}

// A single-use parser with one line of lookahead-free state: the read position, the line number
// for messages and the key that value lines currently go to. It keeps views of the text and the
// source name, so both must outlive it. The first problem ends the parse and the partly built tree
// is discarded.
class Parser {
public:
    Parser(std::string_view text, std::string_view source) : m_text(text), m_source(source) {}

    // The tree, or nothing with m_problem set.
    std::unique_ptr<Tree> Parse()
    {
        auto tree = std::make_unique<Tree>();
        bool sawHeader = false;
        std::string line;
        while (NextLine(line)) {
            std::string_view rest = Trim(line);
            // Blank lines and comments are skipped before the header test, so they may come ahead
            // of the header.
            if (rest.empty() || rest.front() == ';')
                continue;
            if (!sawHeader) {
                if (rest != kHeader4 && rest != kHeader5) {
                    Fail("the file does not start with \"REGEDIT4\" or \"Windows Registry Editor Version 5.00\"");
                    return nullptr;
                }
                sawHeader = true;
                continue;
            }
            bool ok = rest.front() == '[' ? KeyLine(*tree, rest) : ValueLine(rest);
            if (!ok)
                return nullptr;
        }
        if (!sawHeader) {
            Fail("the file is empty");
            return nullptr;
        }
        return tree;
    }

    const std::string& Problem() const { return m_problem; }

private:
    static std::string_view Trim(std::string_view s)
    {
        // '\r' is stripped only at the end, where it remains from a CRLF line because NextLine
        // splits at '\n' alone.
        while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
            s.remove_prefix(1);
        while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
            s.remove_suffix(1);
        return s;
    }

    bool NextLine(std::string& line)
    {
        if (m_position >= m_text.size())
            return false;
        auto end = m_text.find('\n', m_position);
        if (end == std::string_view::npos)
            end = m_text.size();
        line.assign(m_text.substr(m_position, end - m_position));
        // After a last line without '\n' this lands one past the end of the text, which is why the
        // test above uses >= and not ==.
        m_position = end + 1;
        // Continued hex lines are counted here too, so a message names the line read last and not
        // the one where the value began.
        ++m_line;
        return true;
    }

    // Always returns false, so that a caller can record the problem and leave in one statement.
    bool Fail(const char* problem)
    {
        m_problem = FormatText("%.*s, line %d: %s", static_cast<int>(m_source.size()), m_source.data(),
                               m_line > 0 ? m_line : 1, problem);
        return false;
    }

    bool KeyLine(Tree& tree, std::string_view rest)
    {
        if (rest.size() < 2 || rest.back() != ']')
            return Fail("a key line must end with ']'");
        std::string_view path = rest.substr(1, rest.size() - 2);
        bool remove = !path.empty() && path.front() == '-';
        if (remove)
            path.remove_prefix(1);
        std::string_view rootName = path.substr(0, path.find('\\'));
        std::string root = Fold(rootName);
        // Cleared before the root is examined: a removal may free the node it points to, and the
        // values under a skipped or removed key must not land in the previous key.
        m_current = nullptr;
        if (root != "hkey_local_machine" && root != "hklm") {
            static constexpr std::string_view kOtherRoots[] = {"hkey_classes_root", "hkey_current_user",
                                                               "hkey_users",        "hkey_current_config",
                                                               "hkcr",              "hkcu",
                                                               "hku",               "hkcc"};
            for (auto other : kOtherRoots)
                if (root == other)
                    return true;  // another hive: its values are skipped
            return Fail("unknown root key");
        }
        // Leaves a leading backslash, as in "\Software\X" from "HKEY_LOCAL_MACHINE\Software\X";
        // ForEachPart ignores the empty part before it.
        path.remove_prefix(rootName.size());
        if (remove) {
            RemoveKey(tree.localMachine, path);
            return true;
        }
        Node* node = &tree.localMachine;
        ForEachPart(path, [&](std::string_view part) {
            // Creates each level that does not exist yet, so a key line need not follow one for
            // its parent. A key named twice is the same node, and its values accumulate.
            auto& child = node->keys[Fold(part)];
            if (!child)
                child = std::make_unique<Node>();
            node = child.get();
            return true;
        });
        m_current = node;
        m_inKey = true;
        return true;
    }

    static void RemoveKey(Node& root, std::string_view path)
    {
        std::vector<std::string> parts;
        ForEachPart(path, [&](std::string_view part) {
            parts.push_back(Fold(part));
            return true;
        });
        if (parts.empty())
            return;  // the root itself is never removed
        Node* parent = &root;
        for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
            auto it = parent->keys.find(parts[i]);
            // A missing ancestor means there is nothing to remove, which is not an error.
            if (it == parent->keys.end())
                return;
            parent = it->second.get();
        }
        parent->keys.erase(parts.back());
    }

    // A quoted text starting at s[0] == '"'; the rest after the closing quote is left in s.
    bool QuotedText(std::string_view& s, std::string& out)
    {
        out.clear();
        for (std::size_t i = 1; i < s.size(); ++i) {
            char c = s[i];
            if (c == '"') {
                s.remove_prefix(i + 1);
                return true;
            }
            if (c == '\\') {
                // Other escapes are refused, so a path written with single backslashes fails the
                // load instead of losing characters.
                if (i + 1 >= s.size() || (s[i + 1] != '\\' && s[i + 1] != '"'))
                    return Fail("a backslash in a text must be written \\\\ (or \\\" for a quote)");
                // Steps over the escaped character, so an escaped quote does not end the text.
                c = s[++i];
            }
            out += c;
        }
        return Fail("a text has no closing quote");
    }

    static int HexDigit(char c)
    {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    }

    // hex bytes "aa,bb,..", continued on following lines after a trailing backslash.
    bool HexBytes(std::string_view s, std::vector<std::uint8_t>& out)
    {
        std::string joined(Trim(s));
        std::string next;
        // Joins the lines before any byte is decoded: "01,02,\" followed by "  03" becomes
        // "01,02,03". Trimming each line is what brings the backslash to the very end.
        while (!joined.empty() && joined.back() == '\\') {
            joined.pop_back();
            if (!NextLine(next))
                return Fail("the file ends inside a continued hex value");
            joined += Trim(next);
        }
        std::string_view rest = joined;
        while (!rest.empty()) {
            rest = Trim(rest);
            // The size tests turn a missing digit into -1, so a lone digit is rejected and the
            // substr(2) below cannot run past the end.
            int high = rest.size() >= 1 ? HexDigit(rest[0]) : -1;
            int low = rest.size() >= 2 ? HexDigit(rest[1]) : -1;
            if (high < 0 || low < 0)
                return Fail("hex data must be two-digit bytes separated by commas");
            out.push_back(static_cast<std::uint8_t>(high * 16 + low));
            rest = Trim(rest.substr(2));
            if (rest.empty())
                break;
            if (rest.front() != ',')
                return Fail("hex data must be two-digit bytes separated by commas");
            // A comma with nothing after it ends the loop normally, so "01," is one byte. Empty
            // data is valid too and gives a value of size zero.
            rest.remove_prefix(1);
        }
        return true;
    }

    bool ValueLine(std::string_view rest)
    {
        if (!m_inKey)
            return Fail("a value comes before any key");
        std::string name;
        // The default value keeps the empty name, which is how QueryValue finds it.
        if (rest.front() == '@') {
            rest.remove_prefix(1);
        } else if (rest.front() == '"') {
            if (!QuotedText(rest, name))
                return false;
        } else {
            return Fail("expected a key in brackets, a quoted value name or @");
        }
        rest = Trim(rest);
        if (rest.empty() || rest.front() != '=')
            return Fail("expected '=' after the value name");
        rest = Trim(rest.substr(1));

        Node::Value value{kRegNone, {}};
        if (rest == "-") {
            // With no current key the line is still checked in full and only its effect is
            // dropped, so a syntax error there fails the whole file.
            if (m_current)
                m_current->values.erase(Fold(name));
            return true;
        }
        if (!rest.empty() && rest.front() == '"') {
            std::string text;
            if (!QuotedText(rest, text))
                return false;
            if (!Trim(rest).empty())
                return Fail("unexpected characters after the closing quote");
            value.type = kRegSz;
            value.data.assign(text.begin(), text.end());
            // The terminating zero is part of the stored data: "abc" occupies 4 bytes, and that is
            // the size QueryValue reports.
            value.data.push_back(0);
        } else if (rest.starts_with("dword:")) {
            std::string_view digits = rest.substr(6);
            // At most 8 digits fit 32 bits, so the accumulation below cannot overflow.
            if (digits.empty() || digits.size() > 8)
                return Fail("a dword value needs 1 to 8 hex digits");
            std::uint32_t number = 0;
            for (char c : digits) {
                int digit = HexDigit(c);
                if (digit < 0)
                    return Fail("a dword value needs 1 to 8 hex digits");
                number = number * 16 + static_cast<std::uint32_t>(digit);
            }
            value.type = kRegDword;
            // Stored low byte first: dword:1f is 31 and becomes 1F 00 00 00.
            for (int i = 0; i < 4; ++i)
                value.data.push_back(static_cast<std::uint8_t>(number >> (8 * i)));
        } else if (rest.starts_with("hex:")) {
            value.type = kRegBinary;
            if (!HexBytes(rest.substr(4), value.data))
                return false;
        } else if (rest.starts_with("hex(")) {
            auto close = rest.find("):");
            // For "hex(7):" close is 5 and the digits are "7". A missing "):" gives empty digits
            // and fails the next test, so close is a real position from there on.
            std::string_view digits = close == std::string_view::npos ? std::string_view() : rest.substr(4, close - 4);
            if (digits.empty() || digits.size() > 8)
                return Fail("hex(type) needs the type as hex digits");
            std::uint32_t type = 0;
            for (char c : digits) {
                int digit = HexDigit(c);
                if (digit < 0)
                    return Fail("hex(type) needs the type as hex digits");
                type = type * 16 + static_cast<std::uint32_t>(digit);
            }
            value.type = type;
            if (!HexBytes(rest.substr(close + 2), value.data))
                return false;
        } else {
            return Fail("unknown value type (expected \"text\", dword:, hex: or hex(n):)");
        }
        // A later line for the same name, in whatever case, replaces the type and data of the
        // earlier one.
        if (m_current)
            m_current->values.insert_or_assign(Fold(name), std::move(value));
        return true;
    }

    std::string_view m_text;
    std::string_view m_source;
    std::size_t m_position = 0;
    int m_line = 0;
    Node* m_current = nullptr;  // null inside a skipped hive
    bool m_inKey = false;
    std::string m_problem;
};

// The mutex guards only the pointer. Readers copy the shared_ptr under it and then use the tree
// without it.
struct LoadedRegistry {
    std::mutex mutex;
    std::shared_ptr<const Tree> tree;  // null until loaded
};

// A function-local static is built on first use and thread-safely, so the registry can be queried
// during static initialisation elsewhere.
LoadedRegistry& Loaded()
{
    static LoadedRegistry loaded;
    return loaded;
}

// Keys already open hold their own share of the old tree and are not disturbed. Installing null
// makes the next Current load the file again.
void Install(std::shared_ptr<const Tree> tree)
{
    LoadedRegistry& loaded = Loaded();
    std::lock_guard lock(loaded.mutex);
    loaded.tree = std::move(tree);
}

constexpr const char kUnreadableRegistryFormat[] = "Registry file %s cannot be read (%s); the registry is empty.";

// The tree of a file's bytes; an empty one, with the message shown, when they do not parse.
std::shared_ptr<const Tree> Parse(std::string_view bytes, std::string_view source, bool* ok)
{
    // Must stay alive as long as the parser, which only views it.
    std::string text = ToLatin1(bytes);
    Parser parser(text, source);
    std::shared_ptr<const Tree> tree = parser.Parse();
    *ok = tree != nullptr;
    if (!tree) {
        ShowMessage(FormatText("Registry file %s; the registry is empty.", parser.Problem().c_str()));
        // Success is reported through ok because the returned tree is never null. Once the empty
        // tree is installed it counts as loaded, so later uses neither retry nor show the message
        // again.
        tree = std::make_shared<Tree>();
    }
    return tree;
}

// Why path cannot be a registry file although it opens: a directory or a device (/dev/zero) would
// be read without end; null for a plain file or one that does not open.
const char* NotAPlainFile(const std::string& path)
{
    struct stat info {};
    // A failed stat is not reported here; the open in LoadFile then fails and supplies the reason
    // from errno.
    if (::stat(path.c_str(), &info) != 0 || S_ISREG(info.st_mode))
        return nullptr;
    return S_ISDIR(info.st_mode) ? "it is a directory" : "it is not a regular file";
}

std::shared_ptr<const Tree> LoadFile(const std::string& path, bool* ok)
{
    if (const char* reason = NotAPlainFile(path)) {
        ShowMessage(FormatText(kUnreadableRegistryFormat, path.c_str(), reason));
        *ok = false;
        return std::make_shared<Tree>();
    }
    // Cleared so that an error left by an earlier call is not reported as this one's; if the
    // stream fails without setting errno, EIO is used.
    errno = 0;
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    std::string bytes;
    if (in) {
        // The stream was opened at its end, so tellg is the file's size; a failed tellg gives -1,
        // which is clamped to 0.
        bytes.resize(static_cast<std::size_t>(std::max<std::streamoff>(in.tellg(), 0)));
        in.seekg(0);
        in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    // Also catches a read that delivered fewer bytes than the size announced. An empty file passes
    // and is reported by the parser.
    if (!in) {
        int error = errno ? errno : EIO;
        ShowMessage(FormatText(kUnreadableRegistryFormat, path.c_str(), std::strerror(error)));
        *ok = false;
        return std::make_shared<Tree>();
    }
    return Parse(bytes, path, ok);
}

std::shared_ptr<const Tree> Current()
{
    {
        LoadedRegistry& loaded = Loaded();
        std::lock_guard lock(loaded.mutex);
        if (loaded.tree)
            return loaded.tree;
    }
    // Loaded outside the lock: a message hook may take its time. Two first uses racing both load
    // the same file; the first one installed wins.
    std::string path = LocateRegistryFile();
    std::shared_ptr<const Tree> tree;
    if (path.empty()) {
        ShowMessage("No registry file found (set TOVIK_REGISTRY); the registry is empty.");
        tree = std::make_shared<Tree>();
    } else {
        bool ok = false;
        tree = LoadFile(path, &ok);
    }
    LoadedRegistry& loaded = Loaded();
    std::lock_guard lock(loaded.mutex);
    // Checked again because the lock was released during loading: another thread may have
    // installed a tree by now, and then this one is dropped and the installed one returned, so
    // that racing callers share it.
    if (!loaded.tree)
        loaded.tree = std::move(tree);
    return loaded.tree;
}

bool FileExists(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

ErrorCode RegistryKey::OpenSubKey(std::string_view subKey, RegistryKey& key) const
{
    if (!m_node)
        return kErrorInvalidHandle;
    const Node* node = m_node;
    bool found = ForEachPart(subKey, [&](std::string_view part) {
        auto it = node->keys.find(Fold(part));
        if (it == node->keys.end())
            return false;
        node = it->second.get();
        return true;
    });
    if (!found)
        return kErrorFileNotFound;
    // The result is built in full, with its own share of the tree, before it is assigned, so key
    // may be the very object this is called on. On failure key is left as it was.
    key = RegistryKey(m_tree, node);
    return kErrorSuccess;
}

ErrorCode RegistryKey::QueryValue(std::string_view name, std::uint32_t* type, void* data, std::uint32_t* size) const
{
    if (!m_node)
        return kErrorInvalidHandle;
    if (data && !size)
        return kErrorInvalidParameter;
    auto it = m_node->values.find(Fold(name));
    if (it == m_node->values.end())
        return kErrorFileNotFound;
    const Node::Value& value = it->second;
    // Set before the size is checked, so the caller learns the type even when the answer is
    // kErrorMoreData.
    if (type)
        *type = value.type;
    auto needed = static_cast<std::uint32_t>(value.data.size());
    if (!size)
        return kErrorSuccess;
    // The buffer size must be saved before *size is overwritten. For "abc" and a 3-byte buffer,
    // *size becomes 4 and kErrorMoreData is returned.
    std::uint32_t room = *size;
    *size = needed;
    if (!data)
        return kErrorSuccess;
    if (room < needed)
        return kErrorMoreData;
    // An empty vector may return a null pointer from data(), which memcpy must not be given even
    // for zero bytes.
    if (needed)
        std::memcpy(data, value.data.data(), needed);
    return kErrorSuccess;
}

void RegistryKey::Close()
{
    m_node = nullptr;
    m_tree.reset();
}

ErrorCode OpenRegistryKey(RegistryRoot root, std::string_view subKey, RegistryKey& key)
{
    (void)root;  // the only root there is
    std::shared_ptr<const RegistryKey::Tree> tree = Current();
    // The temporary root key lets OpenSubKey do the walk; the key it fills takes its own share of
    // the tree, so it stays valid when this one goes.
    RegistryKey rootKey(tree, &tree->localMachine);
    return rootKey.OpenSubKey(subKey, key);
}

ErrorCode QueryDword(const RegistryKey& key, std::string_view name, std::uint32_t& value)
{
    std::uint32_t type = 0;
    std::uint32_t data = 0;
    std::uint32_t size = sizeof(data);
    ErrorCode status = key.QueryValue(name, &type, &data, &size);
    // The type alone is not enough, because hex(4): can store any number of bytes under the dword
    // type: hex(4):01,00 has size 2 and is refused.
    if (status == kErrorSuccess && (type != kRegDword || size != sizeof(data)))
        status = kErrorBadRegistryData;
    if (status == kErrorSuccess)
        value = data;
    return status;
}

bool QueryText(const RegistryKey& key, std::string_view name, std::size_t capacity, std::string& value)
{
    std::string data(capacity, '\0');
    std::uint32_t type = 0;
    auto size = static_cast<std::uint32_t>(capacity);
    if (key.QueryValue(name, &type, data.data(), &size) != kErrorSuccess || (type != kRegSz && type != kRegExpandSz))
        return false;
    const auto end = data.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(size, capacity));
    // Text stored through hex(n) may lack a terminator or hold bytes after it. hex(1):41,42 gives
    // "AB", and hex(1):41,00,42 gives "A".
    value.assign(data.begin(), std::find(data.begin(), end, '\0'));
    return true;
}

std::string LocateRegistryFile()
{
    if (const char* explicitPath = std::getenv("TOVIK_REGISTRY"); explicitPath && *explicitPath)
        return explicitPath;  // taken as given: a missing file is reported, not replaced by the default
    std::string config;
    // A variable that is set but empty counts as unset, here as for the others.
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg)
        config = xdg;
    else if (const char* home = std::getenv("HOME"); home && *home)
        config = std::string(home) + "/.config";
    if (!config.empty()) {
        std::string user = config + "/tovikmon/registry.reg";
        if (FileExists(user))
            return user;
    }
    std::string shipped = detail::ShippedDataPath("registry.reg");
    return FileExists(shipped) ? shipped : std::string();
}

bool LoadRegistryFile(const std::string& path)
{
    bool ok = false;
    auto tree = LoadFile(path, &ok);
    // Installed even when loading failed, so the previous registry is gone either way.
    Install(std::move(tree));
    return ok;
}

bool LoadRegistryText(std::string_view fileBytes, std::string_view source)
{
    bool ok = false;
    Install(Parse(fileBytes, source, &ok));
    return ok;
}

void ResetRegistry()
{
    Install(nullptr);
}

}  // namespace tovik::platform
