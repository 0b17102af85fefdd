# zux_library(name SOURCES ... LINKS ...): one static library per source folder.
# Headers are included as "platform/eval/value.hpp", "data/catalogue.hpp" and so on.
function(zux_library name)
  cmake_parse_arguments(Z "" "" "SOURCES;LINKS" ${ARGN})
  add_library(${name} STATIC ${Z_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  if(Z_LINKS)
    target_link_libraries(${name} PUBLIC ${Z_LINKS})
  endif()
endfunction()

# zux_test(name SOURCES ... LINKS ... [LABELS ...]): one GoogleTest executable, its
# cases run by ctest (and selected by label with ctest -L). The label "threads" also
# puts it in the target thread_tests, which the ThreadSanitizer build builds alone.
function(zux_test name)
  cmake_parse_arguments(Z "" "" "SOURCES;LINKS;LABELS" ${ARGN})
  add_executable(${name} ${Z_SOURCES})
  target_link_libraries(${name} PRIVATE ${Z_LINKS} GTest::gtest GTest::gtest_main)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
  target_compile_definitions(${name} PRIVATE
    ZUX_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    ZUX_FIXTURES_DIR="${PROJECT_SOURCE_DIR}/tests/fixtures"
    ZUX_BINARY_DIR="${PROJECT_BINARY_DIR}")
  include(GoogleTest)
  if(Z_LABELS)
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300 LABELS "${Z_LABELS}")
    if("threads" IN_LIST Z_LABELS)
      set_property(GLOBAL APPEND PROPERTY ZUX_THREAD_TESTS ${name})
    endif()
  else()
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)
  endif()
endfunction()
