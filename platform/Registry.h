#pragma once
// The registry, read-only: HKEY_LOCAL_MACHINE as a registry editor exports it to a .reg file.
//
// Both export formats are read: "REGEDIT4" (8-bit text, taken as Latin-1) and "Windows Registry
// Editor Version 5.00" (UTF-16LE with byte-order mark; characters beyond Latin-1 become '?').
// Values: "text" with the escapes \\ and \", dword:xxxxxxxx, hex:.. (binary) and hex(n):.. (type
// n, the bytes as stored, not converted). "name"=- and [-key] remove what came before. Keys of
// other hives are skipped. Key and value names compare case-insensitively.
//
// The file is found as $TOVIK_REGISTRY, else $XDG_CONFIG_HOME/tovikmon/registry.reg (XDG default
// ~/.config), else the default that ships with the program, and loaded on first use. A file that
// cannot be read or parsed is reported with its name and line through ShowMessage, and the
// registry is then empty.

#include "platform/Errors.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace tovik::platform {

inline constexpr std::uint32_t kRegNone = 0;
inline constexpr std::uint32_t kRegSz = 1;
inline constexpr std::uint32_t kRegExpandSz = 2;
inline constexpr std::uint32_t kRegBinary = 3;
inline constexpr std::uint32_t kRegDword = 4;
inline constexpr std::uint32_t kRegMultiSz = 7;
inline constexpr std::uint32_t kRegQword = 11;

enum class RegistryRoot { LocalMachine };

class RegistryKey {
public:
    RegistryKey() = default;

    bool IsOpen() const { return m_node != nullptr; }

    // Opens a key below this one (RegOpenKeyEx); kErrorFileNotFound when it does not exist.
    // Backslashes separate the parts; empty parts are ignored, so "A\B\" is "A\B".
    ErrorCode OpenSubKey(std::string_view subKey, RegistryKey& key) const;

    // RegQueryValueEx: name empty for the key's default value. *type gets the value's type. With
    // data null, *size gets the size the value needs. Otherwise *size is the buffer's size on entry
    // and the value's size on return; kErrorMoreData when the buffer is too small (nothing is
    // copied then). A text value's size includes its terminating zero. kErrorFileNotFound when the
    // value does not exist, kErrorInvalidHandle on a closed key.
    ErrorCode QueryValue(std::string_view name, std::uint32_t* type, void* data, std::uint32_t* size) const;

    // Closes the key (RegCloseKey); a closed key stays closed.
    void Close();

    struct Tree;
    struct Node;

private:
    friend ErrorCode OpenRegistryKey(RegistryRoot, std::string_view, RegistryKey&);
    RegistryKey(std::shared_ptr<const Tree> tree, const Node* node) : m_tree(std::move(tree)), m_node(node) {}

    std::shared_ptr<const Tree> m_tree;  // keeps the loaded registry alive while the key is open
    const Node* m_node = nullptr;
};

// Opens a key of a root (RegOpenKeyEx on HKEY_LOCAL_MACHINE); an empty subKey opens the root.
ErrorCode OpenRegistryKey(RegistryRoot root, std::string_view subKey, RegistryKey& key);

// A 32-bit value: the query status, kErrorBadRegistryData when the value is of another type or size;
// value is set only on success.
ErrorCode QueryDword(const RegistryKey& key, std::string_view name, std::uint32_t& value);
// A text value (REG_SZ or REG_EXPAND_SZ) read into a buffer of capacity bytes, up to its first zero;
// false, with value untouched, when it is missing, of another type or needs more than capacity.
bool QueryText(const RegistryKey& key, std::string_view name, std::size_t capacity, std::string& value);

// Where the registry is read from; empty when no candidate exists.
std::string LocateRegistryFile();

// Replace the registry of the process (tests and tools; keys already open keep the old one).
// False, with the message shown and the registry empty, when the file cannot be read or parsed.
bool LoadRegistryFile(const std::string& path);
// source names the text in messages.
bool LoadRegistryText(std::string_view fileBytes, std::string_view source);
// Forgets what was loaded; the next use locates and loads the file again.
void ResetRegistry();

}  // namespace tovik::platform
