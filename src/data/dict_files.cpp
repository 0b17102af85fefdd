#include "data/dict.hpp"

#include "platform/eval/eval.hpp"

namespace zux::data {

// The typed files belong to the settings files' service, which registers them by name.
bool DICTREAD(const std::string& file, Value& list) {
  Value read;
  eval::Args args;
  args.push(Value(file));
  args.pushRef(&read);
  eval::callFunction("READARRAY", args);
  if (!read.isArray()) return false;
  list = read;
  return true;
}

bool DICTWRITE(const std::string& file, const Value& list) {
  eval::Args args{Value(file), list};
  return eval::callFunction("WRITEARRAY", args).logical();
}

}  // namespace zux::data
