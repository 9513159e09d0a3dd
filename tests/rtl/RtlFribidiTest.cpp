#include <gtest/gtest.h>
#include "localisation/RTL.h"
using namespace RTLService;
TEST(RtlFribidi, Empty) { EXPECT_EQ(RTL::Convert(""), ""); }
