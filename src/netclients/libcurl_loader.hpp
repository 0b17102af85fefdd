#pragma once
// libcurl is not linked into the programs: it and the two dozen libraries it
// pulls in (HTTP/2, IDN, SSH, LDAP, SASL, brotli...) would be loaded and
// relocated at every start, though most sessions never make a transfer. It is
// loaded the first time a transfer needs it; the curl_* functions the clients
// call are this layer's, each passing its arguments on, with their types, to
// libcurl's own.
#include <string>

namespace zux::netclients {

// The file asked of the dynamic loader (the OpenSSL flavour the headers are of).
extern const char* const kLibcurlName;

// Whether libcurl is loaded, loading it on the first call; when it could not be
// (missing, or lacking a function used here), the loader's text in `why`.
bool libcurlLoaded(std::string* why = nullptr);

}  // namespace zux::netclients
