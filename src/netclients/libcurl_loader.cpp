#include "netclients/libcurl_loader.hpp"

#include <curl/curl.h>

#include <cstdarg>

#include "platform/os/late_library.hpp"

namespace zux::netclients {

namespace {

// libcurl's functions, found once; all of them or none.
struct Libcurl {
  static constexpr const char* kSoname = "libcurl.so.4";
  decltype(&::curl_global_init) global_init = nullptr;
  decltype(&::curl_easy_init) easy_init = nullptr;
  decltype(&::curl_easy_setopt) easy_setopt = nullptr;
  decltype(&::curl_easy_getinfo) easy_getinfo = nullptr;
  decltype(&::curl_easy_perform) easy_perform = nullptr;
  decltype(&::curl_easy_reset) easy_reset = nullptr;
  decltype(&::curl_easy_cleanup) easy_cleanup = nullptr;
  decltype(&::curl_easy_strerror) easy_strerror = nullptr;
  decltype(&::curl_slist_append) slist_append = nullptr;
  decltype(&::curl_slist_free_all) slist_free_all = nullptr;
  decltype(&::curl_url) url = nullptr;
  decltype(&::curl_url_set) url_set = nullptr;
  decltype(&::curl_url_get) url_get = nullptr;
  decltype(&::curl_url_cleanup) url_cleanup = nullptr;
  decltype(&::curl_free) free = nullptr;

  void find(os::SymbolFinder& f) {
    f(global_init, "curl_global_init");
    f(easy_init, "curl_easy_init");
    f(easy_setopt, "curl_easy_setopt");
    f(easy_getinfo, "curl_easy_getinfo");
    f(easy_perform, "curl_easy_perform");
    f(easy_reset, "curl_easy_reset");
    f(easy_cleanup, "curl_easy_cleanup");
    f(easy_strerror, "curl_easy_strerror");
    f(slist_append, "curl_slist_append");
    f(slist_free_all, "curl_slist_free_all");
    f(url, "curl_url");
    f(url_set, "curl_url_set");
    f(url_get, "curl_url_get");
    f(url_cleanup, "curl_url_cleanup");
    f(free, "curl_free");
  }
};

const os::LateLibrary<Libcurl>& lib() { return os::lateLibrary<Libcurl>(); }

// A callback as it came; every function pointer has this representation here,
// and libcurl reads it back as the callback type of the option.
using AnyFunction = void (*)();

}  // namespace

const char* const kLibcurlName = Libcurl::kSoname;

bool libcurlLoaded(std::string* why) {
  return os::lateLoaded<Libcurl>(why);
}

}  // namespace zux::netclients

using zux::netclients::lib;

// Without libcurl no handle, list or address is ever made, so the functions that
// take one are not reached with anything to act on; those that make one give
// libcurl's own answer for a failure.
extern "C" {

CURLcode curl_global_init(long flags) { return lib().loaded ? lib().fn.global_init(flags) : CURLE_FAILED_INIT; }

CURL* curl_easy_init() { return lib().loaded ? lib().fn.easy_init() : nullptr; }

// The third argument is read as the type the option's number says it is (the
// ranges of CURLOPTTYPE_*), and passed on as that type: a long, an object
// pointer, a callback, a curl_off_t or a blob.
CURLcode curl_easy_setopt(CURL* handle, CURLoption option, ...) {
  if (!lib().loaded) return CURLE_FAILED_INIT;
  const auto set = lib().fn.easy_setopt;
  const int o = option;
  va_list ap;
  va_start(ap, option);
  CURLcode rc;
  if (o < CURLOPTTYPE_LONG) {
    rc = CURLE_UNKNOWN_OPTION;
  } else if (o < CURLOPTTYPE_OBJECTPOINT) {
    rc = set(handle, option, va_arg(ap, long));
  } else if (o < CURLOPTTYPE_FUNCTIONPOINT) {
    rc = set(handle, option, va_arg(ap, void*));
  } else if (o < CURLOPTTYPE_OFF_T) {
    rc = set(handle, option, va_arg(ap, zux::netclients::AnyFunction));
  } else if (o < CURLOPTTYPE_BLOB) {
    rc = set(handle, option, va_arg(ap, curl_off_t));
  } else if (o < CURLOPTTYPE_BLOB + 10000) {
    rc = set(handle, option, va_arg(ap, curl_blob*));
  } else {
    rc = CURLE_UNKNOWN_OPTION;
  }
  va_end(ap);
  return rc;
}

// The third argument points at a value of the type the CURLINFO_* mask names.
CURLcode curl_easy_getinfo(CURL* handle, CURLINFO info, ...) {
  if (!lib().loaded) return CURLE_FAILED_INIT;
  const auto get = lib().fn.easy_getinfo;
  va_list ap;
  va_start(ap, info);
  CURLcode rc;
  switch (info & CURLINFO_TYPEMASK) {
    case CURLINFO_STRING: rc = get(handle, info, va_arg(ap, char**)); break;
    case CURLINFO_LONG: rc = get(handle, info, va_arg(ap, long*)); break;
    case CURLINFO_DOUBLE: rc = get(handle, info, va_arg(ap, double*)); break;
    case CURLINFO_PTR: rc = get(handle, info, va_arg(ap, void**)); break;  // also CURLINFO_SLIST
    case CURLINFO_SOCKET: rc = get(handle, info, va_arg(ap, curl_socket_t*)); break;
    case CURLINFO_OFF_T: rc = get(handle, info, va_arg(ap, curl_off_t*)); break;
    default: rc = CURLE_UNKNOWN_OPTION; break;
  }
  va_end(ap);
  return rc;
}

CURLcode curl_easy_perform(CURL* handle) { return lib().loaded ? lib().fn.easy_perform(handle) : CURLE_FAILED_INIT; }

void curl_easy_reset(CURL* handle) {
  if (lib().loaded) lib().fn.easy_reset(handle);
}

void curl_easy_cleanup(CURL* handle) {
  if (lib().loaded) lib().fn.easy_cleanup(handle);
}

const char* curl_easy_strerror(CURLcode code) {
  return lib().loaded ? lib().fn.easy_strerror(code) : "libcurl not loaded";
}

curl_slist* curl_slist_append(curl_slist* list, const char* text) {
  return lib().loaded ? lib().fn.slist_append(list, text) : nullptr;
}

void curl_slist_free_all(curl_slist* list) {
  if (lib().loaded) lib().fn.slist_free_all(list);
}

CURLU* curl_url() { return lib().loaded ? lib().fn.url() : nullptr; }

CURLUcode curl_url_set(CURLU* u, CURLUPart part, const char* content, unsigned int flags) {
  return lib().loaded ? lib().fn.url_set(u, part, content, flags) : CURLUE_BAD_HANDLE;
}

CURLUcode curl_url_get(CURLU* u, CURLUPart part, char** content, unsigned int flags) {
  return lib().loaded ? lib().fn.url_get(u, part, content, flags) : CURLUE_BAD_HANDLE;
}

void curl_url_cleanup(CURLU* u) {
  if (lib().loaded) lib().fn.url_cleanup(u);
}

void curl_free(void* p) {
  if (lib().loaded) lib().fn.free(p);
}

}  // extern "C"
