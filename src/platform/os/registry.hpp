#pragma once
// The per-user key-value store that stands in for the Windows registry.
//
// It lives in the operating-system user's configuration folder, never in the
// shared data folders: $ZUX_REGISTRY when set, else $XDG_CONFIG_HOME/zux/registry,
// else ~/.config/zux/registry. Keys are paths such as "HKCU\Software\WINTAVO\PRINTERS";
// their parts compare without regard to case. Every key holds named values and
// one unnamed value (the empty name). Several processes write the store without
// other locking, so each value is written whole: to a temporary file, then renamed.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zux::os::registry {

// The folder of the store (created on the first write).
std::string root();
// Points the store elsewhere (tests); an empty path goes back to the default.
void setRoot(std::string path);

// False when the value cannot be written (no rights, no space, a bad key).
bool write(std::string_view key, std::string_view name, std::string_view value);
std::optional<std::string> read(std::string_view key, std::string_view name);
// True when the value existed and was removed.
bool removeValue(std::string_view key, std::string_view name);
// Removes a key with its values and sub-keys; true when it existed.
bool removeKey(std::string_view key);
bool keyExists(std::string_view key);
// Names of a key's values (the unnamed value as ""), as first written, sorted.
std::vector<std::string> valueNames(std::string_view key);
// Names of a key's sub-keys, sorted.
std::vector<std::string> subKeys(std::string_view key);

}  // namespace zux::os::registry
