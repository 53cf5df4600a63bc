// The kernel choice the tests steer: the plain-kernel switch of the test
// programs' main reaches the library's dispatch, and a test asking for the
// vector kernels gets them only where the processor has them (elsewhere the
// dispatch tables hold no vector kernel to run).
#include <gtest/gtest.h>

#include "frame/simd.h"
#include "kernel_switch.h"

namespace {

TEST(KernelChoice, FollowsTheSwitchAndTheProcessor) {
  const bool plain = oxvtest::plainKernelsRequested();
  if (plain) EXPECT_FALSE(oxv::simd::processorHasVectors());
  const bool has = oxv::simd::processorHasVectors();
  EXPECT_EQ(oxv::simd::enabled(), has);
  {
    const oxv::simd::ScopedKernelChoice choice(true);
    EXPECT_EQ(oxv::simd::enabled(), has);
    {
      const oxv::simd::ScopedKernelChoice inner(false);
      EXPECT_FALSE(oxv::simd::enabled());
    }
    EXPECT_EQ(oxv::simd::enabled(), has);
  }
  EXPECT_EQ(oxv::simd::enabled(), has);
}

}  // namespace
