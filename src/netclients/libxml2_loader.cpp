#include "netclients/libxml2_loader.hpp"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlmemory.h>

#include "platform/os/late_library.hpp"

namespace zux::netclients {

namespace {

// libxml2's functions, found once; all of them or none.
struct Libxml2 {
  static constexpr const char* kSoname = "libxml2.so.2";
  decltype(&::xmlReadMemory) readMemory = nullptr;
  decltype(&::xmlDocGetRootElement) docGetRootElement = nullptr;
  decltype(&::xmlNodeGetContent) nodeGetContent = nullptr;
  decltype(&::xmlStrcmp) strcmp = nullptr;
  decltype(&::xmlFreeDoc) freeDoc = nullptr;
  // xmlFree is a variable of libxml2's, the function that gives back what it
  // allocated: this is where it is, read at each call.
  xmlFreeFunc* free = nullptr;

  void find(os::SymbolFinder& f) {
    f(readMemory, "xmlReadMemory");
    f(docGetRootElement, "xmlDocGetRootElement");
    f(nodeGetContent, "xmlNodeGetContent");
    f(strcmp, "xmlStrcmp");
    f(freeDoc, "xmlFreeDoc");
    f(free, "xmlFree");
  }
};

const os::LateLibrary<Libxml2>& lib() { return os::lateLibrary<Libxml2>(); }

}  // namespace

const char* const kLibxml2Name = Libxml2::kSoname;

bool libxml2Loaded(std::string* why) {
  return os::lateLoaded<Libxml2>(why);
}

}  // namespace zux::netclients

using zux::netclients::lib;

// Without libxml2 no document is ever read, so the functions that take one are
// not reached with anything to act on; xmlReadMemory answers as for a text that
// is not XML.
extern "C" {

xmlDocPtr xmlReadMemory(const char* buffer, int size, const char* url, const char* encoding, int options) {
  return lib().loaded ? lib().fn.readMemory(buffer, size, url, encoding, options) : nullptr;
}

xmlNodePtr xmlDocGetRootElement(const xmlDoc* doc) {
  return lib().loaded ? lib().fn.docGetRootElement(doc) : nullptr;
}

xmlChar* xmlNodeGetContent(const xmlNode* node) { return lib().loaded ? lib().fn.nodeGetContent(node) : nullptr; }

int xmlStrcmp(const xmlChar* a, const xmlChar* b) { return lib().loaded ? lib().fn.strcmp(a, b) : (a != b); }

void xmlFreeDoc(xmlDocPtr doc) {
  if (lib().loaded) lib().fn.freeDoc(doc);
}

static void freeThroughLibxml2(void* p) {
  if (lib().loaded) (*lib().fn.free)(p);
}

xmlFreeFunc xmlFree = freeThroughLibxml2;

}  // extern "C"
