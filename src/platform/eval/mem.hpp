#pragma once
// A .mem file written with the durability the caller chooses: a cache that is
// made again from other files when found damaged need not wait for the disk.
#include <string>
#include <vector>

#include "platform/eval/eval.hpp"
#include "platform/os/files.hpp"

namespace zux::eval {

// writeMemFile, synced or not as os::Durability says.
bool writeMemFile(const std::string& path, const std::vector<MemEntry>& entries, std::string* err,
                  os::Durability durability);

}  // namespace zux::eval
