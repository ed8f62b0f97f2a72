// Parsing a .reg file of the largest size the viewer reads (16 MiB) that
// holds one key, against merely scanning its lines.
//
// Files, built in memory:
//   distinct  one value line after another, every name new (about 700,000);
//   repeated  a thousand names set, removed and set again over and over;
//   longhex   one hex value of a long name continued over a million lines.
// Each iteration parses the file and, right after, scans the same bytes for
// line ends (copying them into a string first); the counters give the median
// parse time and the median parse/scan ratio of those interleaved pairs, and
// the resident memory the first parse adds at its peak (the file's bytes are
// resident before it starts; the parsed values are counted).

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/common/measure.h"
#include "platform/posix/registry.h"

namespace {

constexpr std::string_view kKey = "SOFTWARE\\Tarnwick\\Vobix!";

std::string header() { return "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Tarnwick\\Vobix!]\n"; }

std::string distinctValues(std::size_t size) {
  std::string text = header();
  char line[64];
  for (unsigned i = 0;; ++i) {
    const int n = std::snprintf(line, sizeof line, "\"Value%07u\"=\"C:\\\\Data\\\\%u\"\n", i, i);
    if (text.size() + static_cast<std::size_t>(n) > size) break;
    text.append(line, static_cast<std::size_t>(n));
  }
  return text;
}

std::string repeatedValues(std::size_t size) {
  std::string text = header();
  char line[64];
  for (unsigned i = 0;; ++i) {
    const unsigned name = (i * 7919u) % 1000u;
    const int n = i % 5 == 4 ? std::snprintf(line, sizeof line, "\"value%03u\"=-\n", name)
                             : std::snprintf(line, sizeof line, "\"VALUE%03u\"=dword:%08x\n", name, i);
    if (text.size() + static_cast<std::size_t>(n) > size) break;
    text.append(line, static_cast<std::size_t>(n));
  }
  return text;
}

std::string longHexValue(std::size_t size) {
  std::string text = header();
  text += "\"" + std::string(size / 4, 'n') + "\"=hex:00,\\\n";
  while (text.size() + 8 < size) text += "  00,01,\\\n";
  text += "  02\n";
  return text;
}

std::size_t scanLines(const std::vector<std::uint8_t>& bytes) {
  const std::string text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  std::size_t lines = 0;
  for (const char* p = text.data(); (p = static_cast<const char*>(std::memchr(p, '\n', text.data() + text.size() - p))) != nullptr; ++p) {
    ++lines;
  }
  return lines;
}

// The upper of the two middle figures for an even count, as this
// benchmark's figures have always been taken.
double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

void parse(benchmark::State& state, std::string (*make)(std::size_t)) {
  const std::string text = make(vobix::kMaxRegFileBytes);
  const std::vector<std::uint8_t> bytes(text.begin(), text.end());
  std::vector<double> parseSeconds;
  std::vector<double> ratios;
  std::size_t values = 0;
  long growthKb = -1;
  using Clock = std::chrono::steady_clock;
  for (auto _ : state) {
    const bool measure = growthKb < 0 && vobix::bench::ResetPeakRss();
    const long before = measure ? vobix::bench::StatusKb("VmRSS") : 0;
    const auto t0 = Clock::now();
    const auto key = vobix::ParseRegFileKey(bytes, kKey);
    const auto t1 = Clock::now();
    if (measure) growthKb = vobix::bench::StatusKb("VmHWM") - before;
    benchmark::DoNotOptimize(scanLines(bytes));
    const auto t2 = Clock::now();
    if (!key) {
      state.SkipWithError("the key was not found");
      break;
    }
    values = key->values.size();
    const double p = std::chrono::duration<double>(t1 - t0).count();
    const double s = std::chrono::duration<double>(t2 - t1).count();
    state.SetIterationTime(p);
    parseSeconds.push_back(p);
    if (s > 0) ratios.push_back(p / s);
  }
  state.counters["file_MiB"] = static_cast<double>(bytes.size()) / (1024.0 * 1024.0);
  state.counters["values"] = static_cast<double>(values);
  state.counters["median_parse_s"] = median(parseSeconds);
  state.counters["median_parse_per_scan"] = median(ratios);
  if (growthKb >= 0) state.counters["peak_rss_growth_MB"] = static_cast<double>(growthKb) / 1e3;
}

}  // namespace

BENCHMARK_CAPTURE(parse, distinct, distinctValues)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK_CAPTURE(parse, repeated, repeatedValues)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK_CAPTURE(parse, longhex, longHexValue)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(3.0);

BENCHMARK_MAIN();
