#pragma once
// The program's own JSON codec, as the register clients read and write it:
// decoding skips stray characters and yields nothing on any failure; objects
// become hash tables in their order, arrays lists, null nothing. Text passes as
// bytes (the services' UTF-8 stays UTF-8 until the caller converts it).
#include <optional>
#include <string>
#include <string_view>

#include "platform/eval/value.hpp"

namespace zux::netclients {

// The first JSON value found in the text; nullopt when none can be read, when
// anything but blanks and line ends follows it, or when a number of it cannot
// be held exactly (more than 15 digits, or more than 15 decimals).
std::optional<eval::Value> decodeJson(std::string_view text);
// The same with nothing (NIL) for a failure.
eval::Value U_FROMJSON(std::string_view text);
std::string U_TOJSON(const eval::Value& v);
std::string U_ESCPJSONSTR(std::string_view text);
// Indented by `indent` blanks per level (a tab when 0 or less).
std::string U_JSONPRETTIFY(std::string_view text, int indent = 0);
std::string U_JSONMINIFY(std::string_view text);
// Nothing when the file is missing; the decoded content, compacted first with `compact`.
eval::Value U_READJSONFILE(const std::string& file, bool compact = true);

void registerJsonFunctions();

}  // namespace zux::netclients
