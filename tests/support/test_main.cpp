// The test programs' main: GoogleTest's, after the kernel switch of
// kernel_switch.h.
#include <gtest/gtest.h>

#include <cstdio>

#include "kernel_switch.h"

int main(int argc, char** argv) {
  if (oxvtest::plainKernelsRequested()) {
    oxvtest::usePlainKernels();
    std::fprintf(stderr, "OXV_TEST_PLAIN_KERNELS: plain kernels only\n");
  }
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
