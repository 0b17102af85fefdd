#pragma once

namespace zux::booking {

// Registers the document entry's functions with the evaluator.
void registerEntryFunctions();

}  // namespace zux::booking
