#pragma once
// A GoogleTest fixture that starts and ends with a reset engine; suites that need more
// set-up call the base's SetUp first and its TearDown last.
#include <gtest/gtest.h>

#include "tests/support/EngineReset.h"

namespace sstest {

class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetEngine(); }
  void TearDown() override { ResetEngine(); }
};

}  // namespace sstest
