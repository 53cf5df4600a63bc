// Entry of the benchmark program: OpenCV on one thread, the machine and both
// libraries' vector paths recorded in the output's context, then every case
// the family files registered.
#include <benchmark/benchmark.h>

#include <opencv2/core.hpp>
#include <opencv2/core/utility.hpp>

#include <fstream>
#include <string>

#include "frame/simd.h"

namespace {

std::string cpuModel() {
  std::ifstream in("/proc/cpuinfo");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("model name", 0) == 0) {
      const auto colon = line.find(':');
      if (colon != std::string::npos) return line.substr(line.find_first_not_of(" \t", colon + 1));
    }
  }
  return "unknown";
}

}  // namespace

int main(int argc, char** argv) {
  cv::setNumThreads(1);
  benchmark::AddCustomContext("cpu_model", cpuModel());
  benchmark::AddCustomContext("opencv_version", CV_VERSION);
  benchmark::AddCustomContext("opencv_threads", std::to_string(cv::getNumThreads()));
  benchmark::AddCustomContext("opencv_cpu_features", cv::getCPUFeaturesLine());
  benchmark::AddCustomContext("oxvcv_vector_kernels", oxv::simd::enabled() ? "on" : "off");
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
