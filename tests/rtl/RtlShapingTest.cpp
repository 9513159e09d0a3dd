#include <gtest/gtest.h>
#include "localisation/RTL.h"
using namespace RTLService;
TEST(RtlShaping, Empty) { EXPECT_EQ(RTL::Convert(""), ""); }
