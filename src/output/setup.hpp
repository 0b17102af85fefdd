#pragma once
// Start-up of the output layer: registers every function of the dispatcher, the
// text output, the printer layer, the code pages, the preview, the viewer and the
// additional parameters with the evaluator by name, and the empty report hooks.
namespace zux::output {

void setupOutput();

}  // namespace zux::output
