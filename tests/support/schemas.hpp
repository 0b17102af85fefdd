#pragma once
// Validation of the XML files the program writes against the official schemas,
// which are not part of the project: they are kept in the folder the CMake cache
// variable ZUX_SCHEMAS_DIR names (by default ../shared/schemas from the
// project's root). Where the folder is absent a validating test is skipped,
// naming the folder; with ZUX_REQUIRE_SCHEMAS=1 in the environment (CI sets it)
// it fails instead. libxml2 reads the schema's imports through the folder's
// catalog and never from the network; the file is validated as a stream.
#include <gtest/gtest.h>
#include <libxml/catalog.h>
#include <libxml/parser.h>
#include <libxml/xmlerror.h>
#include <libxml/xmlschemas.h>

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <set>
#include <string>

namespace zux::testing {

inline std::string schemasFolder() { return ZUX_SCHEMAS_DIR; }

inline bool schemasRequired() {
  const char* v = std::getenv("ZUX_REQUIRE_SCHEMAS");
  return v && std::string(v) == "1";
}

// In a test body: skips (or, when they are required, fails) without the schemas.
#define ZUX_NEED_SCHEMAS()                                                                                    \
  do {                                                                                                        \
    if (!std::filesystem::is_directory(::zux::testing::schemasFolder())) {                                    \
      if (::zux::testing::schemasRequired())                                                                  \
        FAIL() << "the official schemas are required (ZUX_REQUIRE_SCHEMAS=1) but " << ::zux::testing::schemasFolder() \
               << " is absent";                                                                               \
      GTEST_SKIP() << "no official schemas in " << ::zux::testing::schemasFolder();                           \
    }                                                                                                         \
  } while (0)

struct SchemaCheck {
  bool valid = false;
  std::string errors;  // libxml2's messages, one a line
};

// Validates the file against a schema of the folder ("jpk/JPK_KR.xsd"), its
// imports resolved by the folder's catalog ("jpk/catalog.xml"; none: "", the
// schema importing by local path).
inline SchemaCheck validateAgainst(const std::string& file, const std::string& schema, const std::string& catalog) {
  static std::mutex mu;  // libxml2's catalogs and loader are the process's
  std::lock_guard lk(mu);
  static std::set<std::string> loaded;
  const std::string folder = schemasFolder() + "/";
  xmlInitParser();
  if (!catalog.empty() && loaded.insert(catalog).second) xmlLoadCatalog((folder + catalog).c_str());
  xmlSetExternalEntityLoader(xmlNoNetExternalEntityLoader);
  SchemaCheck out;
  auto collect = [](void* ctx, xmlErrorPtr e) {
    if (!e || !e->message) return;
    auto* s = static_cast<std::string*>(ctx);
    *s += (e->file ? std::string(e->file) : std::string()) + ":" + std::to_string(e->line) + ": " + e->message;
  };
  xmlSchemaParserCtxtPtr pc = xmlSchemaNewParserCtxt((folder + schema).c_str());
  xmlSchemaSetParserStructuredErrors(pc, collect, &out.errors);
  xmlSchemaPtr s = xmlSchemaParse(pc);
  xmlSchemaFreeParserCtxt(pc);
  if (!s) {
    out.errors = "the schema " + folder + schema + " does not compile:\n" + out.errors;
    return out;
  }
  xmlSchemaValidCtxtPtr vc = xmlSchemaNewValidCtxt(s);
  xmlSchemaSetValidStructuredErrors(vc, collect, &out.errors);
  out.valid = xmlSchemaValidateFile(vc, file.c_str(), XML_PARSE_NONET) == 0;
  xmlSchemaFreeValidCtxt(vc);
  xmlSchemaFree(s);
  return out;
}

// JPK_KR(1) in schema version 1-0.
inline SchemaCheck validateJpkKr(const std::string& file) {
  return validateAgainst(file, "jpk/JPK_KR.xsd", "jpk/catalog.xml");
}

// The e-financial statement of a unit ("JednostkaMala"), variant (1) in
// zlotys, schema version 1-0.
inline SchemaCheck validateStatement(const std::string& file, const std::string& unit) {
  return validateAgainst(file, "esf/" + unit + "WZlotych(1)_v1-0.xsd", "");
}

}  // namespace zux::testing
