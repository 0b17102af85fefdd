#pragma once
// The user's secrets (service keys, tokens, passwords) as files of his own:
// the folder "secrets" beside the key-value store (so in the operating-system
// user's configuration folder, never in the shared data folders), mode 0700,
// each secret a file of mode 0600 named by the secret. No other program of
// another user can read them, and nothing in them is scrambled: the modes are
// the protection.
#include <optional>
#include <string>

namespace zux::os {

// The folder and the file of a secret. A name holds letters, digits, "_" and "-".
std::string secretsFolder();
std::string secretFile(const std::string& name);
// The secret as written; nullopt when there is none.
std::optional<std::string> readSecret(const std::string& name);
// Writes the secret whole (the folder made private first); false when it
// cannot be written so that only its owner reads it.
bool writeSecret(const std::string& name, const std::string& value);
// Removes the secret; true when none is left.
bool removeSecret(const std::string& name);

}  // namespace zux::os
