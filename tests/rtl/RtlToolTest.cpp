#include <gtest/gtest.h>
#include "localisation/RTL.h"
using namespace RTLService;
TEST(RtlTool, Empty) { EXPECT_EQ(RTL::Convert(""), ""); }
