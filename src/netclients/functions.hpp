#pragma once
// The network clients' functions registered with the evaluator by name.
namespace zux::netclients {

// The JSON codec, the web-service client base, the VAT white list, the public
// registers' and the shop's clients, and the mail service.
void registerNetClientFunctions();

}  // namespace zux::netclients
