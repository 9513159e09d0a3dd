#include <gtest/gtest.h>
#include "localisation/RTL.h"
using namespace RTLService;
TEST(RtlWordOrder, Empty) { EXPECT_EQ(RTL::Convert(""), ""); }
