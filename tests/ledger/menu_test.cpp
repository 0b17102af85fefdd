#include "ledger_fixture.hpp"
