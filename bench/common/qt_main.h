#pragma once

// The main of a benchmark that paints through Qt: offscreen unless a platform
// is named, one application object of the kind the painting needs
// (QGuiApplication for images, QApplication for widgets), then the benchmarks.

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace vobix::bench {

template <typename Application>
int RunQtBenchmarks(int argc, char** argv) {
  if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  Application app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

}  // namespace vobix::bench
