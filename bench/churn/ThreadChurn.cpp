// snoozle-thread-churn: render threads that come and go, as in a host's
// thread pool that replaces its threads. Loads the module, sends set-up,
// then renders one frame on each of N threads in turn, each thread ending
// before the next starts, and prints resident memory before and after and,
// for a test build of the module (which exports its counts), the module's
// live contexts, windows, window classes and device contexts.
//
//   snoozle-thread-churn [--module PATH] [--threads N] [--size WxH] [--gpu-load L]
//
// Defaults: the test build beside the test programs when it exists, else
// the shipped module; 200 threads; 1280x720; "GPU Load" 1.
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <string>
#include <thread>

#include "effect/TestProbe.h"
#include "host/Host.h"
#include "host/WorldOps.h"
#include "tests/support/process/ProcessStats.h"

namespace {

struct Options {
  std::string module;
  int threads = 200;
  int width = 1280;
  int height = 720;
  double gpuLoad = 1;
};

// The module's counts, when it exports them.
struct Counts {
  bool known = false;
  SnoozleTestProbe probe{};
};

Counts ReadCounts(const std::string& path) {
  Counts counts;
  void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (library == nullptr) {
    return counts;
  }
  if (auto read =
          reinterpret_cast<SnoozleReadTestProbeFunc>(dlsym(library, "SnoozleReadTestProbe"))) {
    read(&counts.probe);
    counts.known = true;
  }
  dlclose(library);
  return counts;
}

void PrintLine(const char* when, double residentMiB, const Counts& counts) {
  std::printf("%-28s resident %8.1f MiB", when, residentMiB);
  if (counts.known) {
    std::printf("   contexts %lld, windows %lld, classes %lld, device contexts %lld",
                static_cast<long long>(counts.probe.liveContexts),
                static_cast<long long>(counts.probe.liveWindows),
                static_cast<long long>(counts.probe.liveClasses),
                static_cast<long long>(counts.probe.liveDeviceContexts));
  }
  std::printf("\n");
}

double ResidentMiB() {
  return static_cast<double>(process_stats::ResidentBytes()) / process_stats::kMiB;
}

bool ParseOptions(int argc, char** argv, Options& options) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (i + 1 >= argc) {
      return false;
    }
    const char* value = argv[++i];
    if (arg == "--module") {
      options.module = value;
    } else if (arg == "--threads") {
      options.threads = std::atoi(value);
    } else if (arg == "--size") {
      if (std::sscanf(value, "%dx%d", &options.width, &options.height) != 2) {
        return false;
      }
    } else if (arg == "--gpu-load") {
      options.gpuLoad = std::atof(value);
    } else {
      return false;
    }
  }
  return options.threads > 0 && options.width > 0 && options.height > 0;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  options.module = std::filesystem::exists(SNOOZLE_TEST_MODULE_PATH) ? SNOOZLE_TEST_MODULE_PATH
                                                                     : SNOOZLE_MODULE_PATH;
  if (!ParseOptions(argc, argv, options)) {
    std::fprintf(stderr,
                 "usage: snoozle-thread-churn [--module PATH] [--threads N] [--size WxH] "
                 "[--gpu-load L]\n");
    return 2;
  }
  try {
    fxhost::HostOptions hostOptions;
    hostOptions.record_calls = false;
    fxhost::Host host(options.module, hostOptions);
    if (!host.global_setup().ok() || !host.params_setup().ok()) {
      std::fprintf(stderr, "set-up failed\n");
      return 1;
    }
    host.set_param("CPU Load", 0);
    host.set_param("GPU Load", options.gpuLoad);
    const fxhost::World input =
        fxhost::make_test_pattern(options.width, options.height, fxhost::Depth::k8);
    std::printf("module %s\n%d threads, one %dx%d frame each, \"GPU Load\" %g\n",
                options.module.c_str(), options.threads, options.width, options.height,
                options.gpuLoad);

    const auto renderOnAThreadThatEnds = [&] {
      bool ok = false;
      std::thread([&] {
        fxhost::World output = input;
        ok = host.render_frame(input, output).ok();
      }).join();
      return ok;
    };
    PrintLine("after set-up", ResidentMiB(), ReadCounts(options.module));
    if (!renderOnAThreadThatEnds()) {
      std::fprintf(stderr, "a frame failed\n");
      return 1;
    }
    const double first = ResidentMiB();
    PrintLine("after the first thread", first, ReadCounts(options.module));
    for (int thread = 1; thread < options.threads; ++thread) {
      if (!renderOnAThreadThatEnds()) {
        std::fprintf(stderr, "a frame failed\n");
        return 1;
      }
    }
    const double last = ResidentMiB();
    PrintLine("after the last thread", last, ReadCounts(options.module));
    std::printf("growth over threads 2 to %d: %.1f MiB (%.2f MiB a thread); peak %.1f MiB\n",
                options.threads, last - first, (last - first) / (options.threads - 1),
                static_cast<double>(process_stats::PeakResidentBytes()) / process_stats::kMiB);
    if (!host.global_setdown().ok()) {
      std::fprintf(stderr, "set-down failed\n");
      return 1;
    }
    PrintLine("after set-down", ResidentMiB(), ReadCounts(options.module));
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s\n", error.what());
    return 1;
  }
  return 0;
}
