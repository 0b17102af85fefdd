/*
 * Tests two stores of values, one by slot number and one by text key, first through direct calls
 * and then by name through the evaluator.
 */
#include "data/trace.hpp"

#include <gtest/gtest.h>

#include "data/utility_functions.hpp"
#include "platform/eval/eval.hpp"

using namespace zux::data;
using zux::eval::Value;

TEST(Stores, TraceSlotsExtendAndKeyedValuesClear) {
  // Filling slot 60 first must leave 59 counting as empty.
  TRACESET(60, Value(1));
  EXPECT_TRUE(TRACEEXIST(60));
  EXPECT_FALSE(TRACEEXIST(59));
  TR35SET("K", Value(2));
  EXPECT_TRUE(TR35EXIST("K"));
  TR35CLEAR("K");
  EXPECT_FALSE(TR35EXIST("K"));
}

TEST(Stores, AreReachableByName) {
  registerUtilityFunctions();
  for (const char* n : {"TRACESET", "TRACEGET", "TRACEEXIST", "TR35SET", "TR35GET", "TR35EXIST", "TR35CLEAR"})
    EXPECT_TRUE(zux::eval::functionExists(n)) << n;
  TR35SET("POZ", Value(4));
  EXPECT_EQ(zux::eval::evaluate("TR35GET('POZ')").number(), 4);
}
