#pragma once
// The cash desks and contractors tables over the payments fixture.
#include "payments_fixture.hpp"
#include "support/suite_tables.hpp"

namespace paytest {

using zux::testing::Client;
using zux::testing::contractorsEntry;
using zux::testing::Desk;
using zux::testing::desksEntry;
class SuiteTablesTest : public zux::testing::SuiteTables<PaymentsTest> {};

}  // namespace paytest
