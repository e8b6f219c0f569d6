/*
 * Loads registry export texts and checks what the key and value lookups return from them. The
 * loaded registry is shared by the process: a load replaces it, OpenRegistryKey reads it, and
 * after ResetRegistry the next open locates and loads a file again. Tests therefore end with
 * ResetRegistry, so that their content does not reach the next one. One group runs the same
 * content through both export formats, another feeds in malformed texts, and the last checks which
 * file is chosen and how an unreadable one is reported.
 */
#include "platform/Registry.h"

#include "tests/support/MessageCapture.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace tovik::platform {
namespace {

// The same registry content as both export formats write it. The SPID holds an e with acute
// accent (Latin-1 0xE9), which must come out as that byte from either.
const std::string kBody =
    "\r\n"
    "; written by hand for the tests\r\n"
    "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\NetworkCards\\1]\r\n"
    "\"VANumber\"=\"0\"\r\n"
    "\r\n"
    "[HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services\\FennLine0\\Parameters]\r\n"
    "\"Line0.SwitchStyle\"=dword:00000005\r\n"
    "\"Line0.LogicalTerminals\"=dword:FFFFFFFE\r\n"
    "\"Line0.LTerm0.SPID\"=\"0155512340101\xE9\"\r\n"
    "\"Path\"=\"C:\\\\fenn\\\\\\\"quoted\\\"\"\r\n"
    "\"Blob\"=hex:01,02,\\\r\n"
    "  03\r\n"
    "@=\"default\"\r\n"
    "\r\n"
    "[HKEY_CURRENT_USER\\Software\\Other]\r\n"
    "\"Ignored\"=dword:00000001\r\n";

std::string Regedit4() { return "REGEDIT4\r\n" + kBody; }

// Builds UTF-16 little endian with its byte order mark. A Latin-1 byte has the same number as its
// Unicode character, so adding a zero high byte is the whole conversion: 0xE9 becomes E9 00.
std::string Regedit5Utf16()
{
    std::string latin1 = "Windows Registry Editor Version 5.00\r\n" + kBody;
    std::string bytes = "\xFF\xFE";
    for (char c : latin1) {
        bytes += c;
        // Appended as a character, because an empty string literal would add nothing.
        bytes += '\0';
    }
    return bytes;
}

// Spelled "System" where the export has "SYSTEM", so the tests using this path also depend on
// lookups ignoring case.
const char* const kParameters = "System\\CurrentControlSet\\Services\\FennLine0\\Parameters";

// Gives no value when the lookup fails, the type is not a dword or the stored size is not 4. The
// size goes in as the room available and comes back as the size of the value.
std::optional<std::uint32_t> Dword(const RegistryKey& key, const char* name)
{
    std::uint32_t value = 0;
    std::uint32_t type = 0;
    std::uint32_t size = sizeof value;
    if (key.QueryValue(name, &type, &value, &size) != kErrorSuccess || type != kRegDword || size != 4)
        return std::nullopt;
    return value;
}

// The size reported for a text counts its terminating zero: "default" comes back as 8 bytes and
// yields 7 characters. The test for size 0 must come before the look at the last byte, since size
// - 1 would wrap around. A text that needs more than 256 bytes gives no value.
std::optional<std::string> Text(const RegistryKey& key, const char* name)
{
    char buffer[256];
    std::uint32_t type = 0;
    std::uint32_t size = sizeof buffer;
    if (key.QueryValue(name, &type, buffer, &size) != kErrorSuccess || type != kRegSz || size == 0 ||
        buffer[size - 1] != '\0')
        return std::nullopt;
    return std::string(buffer, size - 1);
}

// Runs its tests once per export format. The parameter is a function that builds the text, and a
// failed load in SetUp keeps the test body from running.
class RegistryFormats : public testing::TestWithParam<std::string (*)()> {
protected:
    void SetUp() override { ASSERT_TRUE(LoadRegistryText(GetParam()(), "test.reg")); }
    void TearDown() override { ResetRegistry(); }
    // Constructed before SetUp runs, so it also catches messages raised by the load itself.
    test::MessageCapture m_messages;
};

TEST_P(RegistryFormats, ValuesOfEveryKind)
{
    RegistryKey key;
    ASSERT_EQ(OpenRegistryKey(RegistryRoot::LocalMachine, kParameters, key), kErrorSuccess);
    EXPECT_EQ(Dword(key, "Line0.SwitchStyle"), 5u);
    EXPECT_EQ(Dword(key, "Line0.LogicalTerminals"), 0xFFFFFFFEu);
    EXPECT_EQ(Text(key, "Line0.LTerm0.SPID"), "0155512340101\xE9");
    // The export doubles backslashes and puts one before a quote; the loaded value has both undone
    // and reads C:\fenn\"quoted".
    EXPECT_EQ(Text(key, "Path"), "C:\\fenn\\\"quoted\"");
    // The empty name reads the default value, which the export writes as @.
    EXPECT_EQ(Text(key, ""), "default");

    std::uint8_t blob[8] = {};
    std::uint32_t type = 0;
    std::uint32_t size = sizeof blob;
    ASSERT_EQ(key.QueryValue("Blob", &type, blob, &size), kErrorSuccess);
    EXPECT_EQ(type, kRegBinary);
    // The hex list is split by a trailing backslash, so the third byte shows that the continued
    // line was joined.
    ASSERT_EQ(size, 3u);
    EXPECT_EQ(std::vector<std::uint8_t>(blob, blob + 3), (std::vector<std::uint8_t>{1, 2, 3}));
    EXPECT_TRUE(m_messages.Messages().empty());
}

TEST_P(RegistryFormats, NamesIgnoreCase)
{
    RegistryKey key;
    ASSERT_EQ(OpenRegistryKey(RegistryRoot::LocalMachine, "system\\CURRENTCONTROLSET\\services\\fennline0\\PARAMETERS",
                              key),
              kErrorSuccess);
    EXPECT_EQ(Dword(key, "LINE0.switchstyle"), 5u);
}

TEST_P(RegistryFormats, KeysOpenStepByStepAndTrailingBackslashIsTheKeyItself)
{
    RegistryKey cards;
    ASSERT_EQ(OpenRegistryKey(RegistryRoot::LocalMachine,
                              "Software\\Microsoft\\Windows NT\\CurrentVersion\\NetworkCards\\", cards),
              kErrorSuccess);
    // The subkey is opened relative to a key whose path ended in a backslash. Its value must not
    // show up in the parent, as the last check confirms.
    RegistryKey card;
    ASSERT_EQ(cards.OpenSubKey("1", card), kErrorSuccess);
    EXPECT_EQ(Text(card, "VANumber"), "0");
    EXPECT_FALSE(Text(cards, "VANumber"));
}

TEST_P(RegistryFormats, MissingKeysAndValues)
{
    RegistryKey key;
    EXPECT_EQ(OpenRegistryKey(RegistryRoot::LocalMachine, "System\\CurrentControlSet\\Services\\FennLine7", key),
              kErrorFileNotFound);
    // A failed open leaves the key closed, and the same object can be used for another open
    // afterwards.
    EXPECT_FALSE(key.IsOpen());
    // Keys of other hives are not part of this one.
    EXPECT_EQ(OpenRegistryKey(RegistryRoot::LocalMachine, "Software\\Other", key), kErrorFileNotFound);

    ASSERT_EQ(OpenRegistryKey(RegistryRoot::LocalMachine, kParameters, key), kErrorSuccess);
    std::uint32_t value = 0;
    std::uint32_t size = sizeof value;
    EXPECT_EQ(key.QueryValue("Line0.LTerm1.SPID", nullptr, &value, &size), kErrorFileNotFound);
    // A closed key answers with an invalid handle, not with a missing value, even for a name that
    // exists.
    key.Close();
    EXPECT_EQ(key.QueryValue("Line0.SwitchStyle", nullptr, &value, &size), kErrorInvalidHandle);
}

TEST_P(RegistryFormats, BufferSizes)
{
    RegistryKey key;
    ASSERT_EQ(OpenRegistryKey(RegistryRoot::LocalMachine, kParameters, key), kErrorSuccess);
    const std::uint32_t needed = 15;  // 14 characters and the terminating zero
    struct Case {
        std::uint32_t room;
        ErrorCode expected;
    };
    // Room for 14 bytes is refused although the characters alone would fit, because the terminator
    // counts. The needed size is reported on success as well as on failure, so a caller can
    // allocate and ask again.
    for (Case c : {Case{0, kErrorMoreData}, Case{needed - 1, kErrorMoreData}, Case{needed, kErrorSuccess},
                   Case{255, kErrorSuccess}}) {
        SCOPED_TRACE(c.room);
        char buffer[256];
        // The filler differs from the text's first character '0', so the first byte tells whether
        // anything was copied.
        std::memset(buffer, '#', sizeof buffer);
        std::uint32_t size = c.room;
        EXPECT_EQ(key.QueryValue("Line0.LTerm0.SPID", nullptr, buffer, &size), c.expected);
        EXPECT_EQ(size, needed);
        EXPECT_EQ(buffer[0], c.expected == kErrorMoreData ? '#' : '0');  // nothing copied when too small
    }
    // A null buffer only asks for the size and succeeds with room 0, whereas a real buffer with
    // room 0 gets kErrorMoreData.
    std::uint32_t size = 0;
    EXPECT_EQ(key.QueryValue("Line0.LTerm0.SPID", nullptr, nullptr, &size), kErrorSuccess);
    EXPECT_EQ(size, needed);
}

INSTANTIATE_TEST_SUITE_P(Exports, RegistryFormats, testing::Values(&Regedit4, &Regedit5Utf16),
                         [](const auto& param) { return param.index == 0 ? "Regedit4" : "Regedit5Utf16"; });

// Lines take effect in order. The bracketed name with a minus removes key B with its values, and
// "z"=- removes one value. Naming C a second time continues that key. The text also uses bare line
// feeds and dwords of a single digit, both of which must load.
TEST(Registry, LaterLinesRemoveWhatCameBefore)
{
    test::MessageCapture messages;
    ASSERT_TRUE(LoadRegistryText("REGEDIT4\n"
                                 "[HKEY_LOCAL_MACHINE\\A\\B]\n\"x\"=dword:1\n\"y\"=dword:2\n"
                                 "[HKEY_LOCAL_MACHINE\\A\\C]\n"
                                 "[-HKEY_LOCAL_MACHINE\\A\\B]\n"
                                 "[HKEY_LOCAL_MACHINE\\A\\C]\n\"z\"=dword:3\n\"z\"=-\n\"w\"=dword:4\n",
                                 "edits.reg"));
    RegistryKey key;
    EXPECT_EQ(OpenRegistryKey(RegistryRoot::LocalMachine, "A\\B", key), kErrorFileNotFound);
    ASSERT_EQ(OpenRegistryKey(RegistryRoot::LocalMachine, "A\\C", key), kErrorSuccess);
    EXPECT_FALSE(Dword(key, "z"));
    EXPECT_EQ(Dword(key, "w"), 4u);
    ResetRegistry();
}

// Loading another text does not alter keys that are already open: the first key still reads 1
// while a newly opened one reads 2. An open key thus needs its old content to stay alive after the
// replacement.
TEST(Registry, OpenKeyKeepsTheRegistryItWasOpenedIn)
{
    test::MessageCapture messages;
    ASSERT_TRUE(LoadRegistryText("REGEDIT4\n[HKEY_LOCAL_MACHINE\\K]\n\"v\"=dword:1\n", "first.reg"));
    RegistryKey key;
    ASSERT_EQ(OpenRegistryKey(RegistryRoot::LocalMachine, "K", key), kErrorSuccess);
    ASSERT_TRUE(LoadRegistryText("REGEDIT4\n[HKEY_LOCAL_MACHINE\\K]\n\"v\"=dword:2\n", "second.reg"));
    EXPECT_EQ(Dword(key, "v"), 1u);
    RegistryKey fresh;
    ASSERT_EQ(OpenRegistryKey(RegistryRoot::LocalMachine, "K", fresh), kErrorSuccess);
    EXPECT_EQ(Dword(fresh, "v"), 2u);
    ResetRegistry();
}

// One broken text. The name becomes part of the test's name and may hold only letters, digits and
// underscores; the line is the one the message must give, counted from 1.
struct MalformedCase {
    const char* name;
    const char* text;
    int line;
};

class RegistryMalformed : public testing::TestWithParam<MalformedCase> {};

// A broken line discards the whole text, including the valid key Good loaded before it, and gives
// exactly one message.
TEST_P(RegistryMalformed, NamesFileAndLineAndLeavesTheRegistryEmpty)
{
    const MalformedCase& c = GetParam();
    test::MessageCapture messages;
    EXPECT_FALSE(LoadRegistryText(c.text, "broken.reg"));
    auto shown = messages.Messages();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_NE(shown[0].find("broken.reg, line " + std::to_string(c.line) + ":"), std::string::npos) << shown[0];
    RegistryKey key;
    EXPECT_EQ(OpenRegistryKey(RegistryRoot::LocalMachine, "Good", key), kErrorFileNotFound);
    ResetRegistry();
}

#define GOOD "REGEDIT4\n[HKEY_LOCAL_MACHINE\\Good]\n\"a\"=dword:1\n"
INSTANTIATE_TEST_SUITE_P(
    Cases, RegistryMalformed,
    testing::Values(MalformedCase{"NoHeader", "\n[HKEY_LOCAL_MACHINE\\Good]\n", 2},
                    MalformedCase{"Empty", "", 1},
                    MalformedCase{"ValueBeforeKey", "REGEDIT4\n\"a\"=dword:1\n", 2},
                    MalformedCase{"UnclosedKey", GOOD "[HKEY_LOCAL_MACHINE\\Bad\n", 4},
                    MalformedCase{"UnknownRoot", GOOD "[HKEY_NOWHERE\\Bad]\n", 4},
                    MalformedCase{"UnclosedText", GOOD "\"b\"=\"open\n", 4},
                    MalformedCase{"BadEscape", GOOD "\"b\"=\"C:\\fenn\"\n", 4},
                    MalformedCase{"TextThenJunk", GOOD "\"b\"=\"x\" y\n", 4},
                    MalformedCase{"DwordTooLong", GOOD "\"b\"=dword:123456789\n", 4},
                    MalformedCase{"DwordNotHex", GOOD "\"b\"=dword:0000000g\n", 4},
                    MalformedCase{"UnknownType", GOOD "\"b\"=qword:1\n", 4},
                    MalformedCase{"BadHex", GOOD "\"b\"=hex:01,2\n", 4},
                    MalformedCase{"HexContinuedPastEnd", GOOD "\"b\"=hex:01,\\\n", 4},
                    MalformedCase{"NoEquals", GOOD "\"b\" dword:1\n", 4},
                    MalformedCase{"StrayLine", GOOD "junk\n", 4}),
    [](const auto& param) { return std::string(param.param.name); });
#undef GOOD

// Saves and restores one environment variable around a test.
class ScopedEnv {
public:
    // A null value removes the variable for the lifetime of the object. The old value is copied
    // before the change, because setenv may invalidate what getenv returned.
    ScopedEnv(const char* name, const char* value) : m_name(name)
    {
        if (const char* old = std::getenv(name))
            m_old = old;
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    // Objects for the same variable must be destroyed in the reverse order of their creation, as
    // nested scopes do, or an inner value would be left behind.
    ~ScopedEnv()
    {
        if (m_old)
            ::setenv(m_name, m_old->c_str(), 1);
        else
            ::unsetenv(m_name);
    }

private:
    // Only the pointer is kept, so the name must outlive the object; the callers pass literals.
    const char* m_name;
    // Empty when the variable was not set, which differs from a variable set to an empty text.
    std::optional<std::string> m_old;
};

TEST(RegistryLocation, EnvironmentThenUserConfigThenShipped)
{
    test::TempDir dir;
    std::string user = dir.File("tovikmon/registry.reg").string();
    std::filesystem::create_directories(dir.File("tovikmon"));
    ScopedEnv config("XDG_CONFIG_HOME", dir.Path().c_str());
    {
        // The path is returned although no such file was created: the variable decides without a
        // look at the disk.
        ScopedEnv chosen("TOVIK_REGISTRY", "/somewhere/else.reg");
        EXPECT_EQ(LocateRegistryFile(), "/somewhere/else.reg");
    }
    ScopedEnv chosen("TOVIK_REGISTRY", nullptr);
    std::string shipped = LocateRegistryFile();  // no user file yet
    EXPECT_NE(shipped, user);
    // An empty result is accepted too, so the test does not depend on a shipped file being there.
    EXPECT_TRUE(shipped.empty() || shipped.ends_with("/res/registry.reg")) << shipped;
    test::WriteFileBytes(user, {'R'});
    EXPECT_EQ(LocateRegistryFile(), user);
}

TEST(RegistryLocation, FirstUseLoadsTheLocatedFile)
{
    test::TempDir dir;
    std::string path = dir.File("machine.reg").string();
    std::string text = Regedit5Utf16();
    test::WriteFileBytes(path, std::vector<std::uint8_t>(text.begin(), text.end()));
    ScopedEnv chosen("TOVIK_REGISTRY", path.c_str());
    test::MessageCapture messages;
    // Drops whatever is loaded, so that the open below has to locate and read the file named by
    // the variable.
    ResetRegistry();
    RegistryKey key;
    ASSERT_EQ(OpenRegistryKey(RegistryRoot::LocalMachine, kParameters, key), kErrorSuccess);
    EXPECT_EQ(Dword(key, "Line0.SwitchStyle"), 5u);
    EXPECT_TRUE(messages.Messages().empty());
    ResetRegistry();
}

// Anything that is not a readable plain file gets the one warning and an empty registry: a
// directory or a device that reads without end is not read.
TEST(RegistryLocation, UnreadableFileIsReportedByName)
{
    test::TempDir dir;
    std::filesystem::create_directory(dir.File("registry.d"));
    // Opening a FIFO for reading normally blocks until a writer appears, so a loader that did not
    // check the file type first could hang here.
    ASSERT_EQ(::mkfifo(dir.File("registry.fifo").c_str(), 0600), 0);
    const struct {
        std::string path;
        const char* reason;
    } cases[] = {
        {dir.File("missing.reg").string(), "(No such file or directory)"},
        {dir.File("registry.d").string(), "(it is a directory)"},
        {"/dev/zero", "(it is not a regular file)"},
        {dir.File("registry.fifo").string(), "(it is not a regular file)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        test::MessageCapture messages;
        EXPECT_FALSE(LoadRegistryFile(c.path));
        auto shown = messages.Messages();
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0], "Registry file " + c.path + " cannot be read " + c.reason + "; the registry is empty.");
        RegistryKey root;
        // The empty path opens the root itself. It exists even after a failed load, and a lookup
        // in it finds nothing.
        EXPECT_EQ(OpenRegistryKey(RegistryRoot::LocalMachine, "", root), kErrorSuccess);
        EXPECT_EQ(root.QueryValue("anything", nullptr, nullptr, nullptr), kErrorFileNotFound);
        ResetRegistry();
    }
}

}  // namespace
}  // namespace tovik::platform
