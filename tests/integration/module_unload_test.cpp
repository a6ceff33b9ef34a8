// The module file's unload, as a host does it: on quit, when a project
// closes, or to load a rebuilt file again; with or without global set-down,
// on the thread that rendered or on another. Nothing of the module may run
// once its file is unmapped (a crash of the host at a thread's or the
// process's end), and the last unload must unmap the file, so that loading
// it again starts afresh.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <future>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>

#include "host/Host.h"
#include "host/WorldOps.h"
#include "tests/integration/global_setup_fixture.h"
#include "tests/support/host_fixtures/ModuleProbe.h"
#include "tests/support/process/ProcessStats.h"

namespace {

using fxhost::Depth;
using fxhost::Host;
using fxhost::World;

// Where the host's commands run before the unload: set-up, parameters, one
// frame and, when sent, set-down.
enum class CommandsOn {
  kHostThread,    // a host thread, which ends before the module is unloaded
  kParkedThread,  // a thread of the test's that ends only after the unload
};

// Where the module is unloaded. The thread has sent no command before.
enum class UnloadOn {
  kMainThread,    // the process's main thread, which then exits
  kEndingThread,  // a thread that ends right after
};

struct UnloadCase {
  const char* name;
  const char* module;
  bool setdown;  // global set-down sent before the unload
  CommandsOn commandsOn;
  UnloadOn unloadOn;
};

void PrintTo(const UnloadCase& c, std::ostream* os) { *os << c.name; }

fxhost::HostOptions Options(bool setdown) {
  fxhost::HostOptions options;
  options.setdown_at_end = setdown;
  options.record_calls = false;
  return options;
}

void SetUpAndRender(Host& host) {
  if (!host.global_setup().ok() || !host.params_setup().ok()) {
    std::abort();
  }
  host.set_param("CPU Load", 0);
  host.set_param("GPU Load", 1);
  const World input = fxhost::make_test_pattern(48, 27, Depth::k8);
  World output = input;
  if (!host.render_frame(input, output).ok()) {
    std::abort();
  }
}

// One frame on the calling thread, the module set up already.
void RenderOneFrame(Host& host) {
  const World input = fxhost::make_test_pattern(48, 27, Depth::k8);
  World output = input;
  EXPECT_TRUE(host.render_frame(input, output).ok());
}

// The host's life in the child process: the commands, the unload, then the
// threads' and the process's ends. A fault shows as a signal instead of the
// exit code 0.
[[noreturn]] void LiveAndUnload(const UnloadCase& c) {
  auto host = std::make_unique<Host>(c.module, Options(c.setdown));
  const auto commands = [&] {
    SetUpAndRender(*host);
    if (c.setdown && !host->global_setdown().ok()) {
      std::abort();
    }
  };
  std::promise<void> unloaded;
  std::thread parked;
  if (c.commandsOn == CommandsOn::kHostThread) {
    host->on_thread(0, commands);
  } else {
    std::promise<void> done;
    parked = std::thread([&, unloadedFuture = unloaded.get_future()] {
      commands();
      done.set_value();
      unloadedFuture.wait();
    });
    done.get_future().wait();
  }
  const auto unload = [&] { host.reset(); };
  if (c.unloadOn == UnloadOn::kMainThread) {
    unload();
  } else {
    std::thread(unload).join();
  }
  unloaded.set_value();
  if (parked.joinable()) {
    parked.join();
  }
  std::exit(0);
}

class ModuleUnloadTest : public ::testing::TestWithParam<UnloadCase> {
 protected:
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_P(ModuleUnloadTest, NothingOfTheModuleRunsAfterItsFileIsUnloaded) {
  EXPECT_EXIT(LiveAndUnload(GetParam()), ::testing::ExitedWithCode(0), "");
}

constexpr const char* kTest = SNOOZLE_MODULE_PATH;
constexpr const char* kShipped = SNOOZLE_SHIPPED_MODULE_PATH;

INSTANTIATE_TEST_SUITE_P(
    Unloads, ModuleUnloadTest,
    ::testing::Values(UnloadCase{"NoSetdownMainThreadExits", kTest, false, CommandsOn::kHostThread,
                                 UnloadOn::kMainThread},
                      UnloadCase{"NoSetdownThreadThatEnds", kTest, false, CommandsOn::kHostThread,
                                 UnloadOn::kEndingThread},
                      UnloadCase{"NoSetdownRenderThreadOutlivesUnload", kTest, false,
                                 CommandsOn::kParkedThread, UnloadOn::kMainThread},
                      UnloadCase{"SetdownMainThreadExits", kTest, true, CommandsOn::kHostThread,
                                 UnloadOn::kMainThread},
                      UnloadCase{"SetdownThreadThatEnds", kTest, true, CommandsOn::kHostThread,
                                 UnloadOn::kEndingThread},
                      UnloadCase{"ShippedNoSetdownMainThreadExits", kShipped, false,
                                 CommandsOn::kHostThread, UnloadOn::kMainThread},
                      UnloadCase{"ShippedNoSetdownThreadThatEnds", kShipped, false,
                                 CommandsOn::kHostThread, UnloadOn::kEndingThread},
                      UnloadCase{"ShippedSetdownMainThreadExits", kShipped, true,
                                 CommandsOn::kHostThread, UnloadOn::kMainThread}),
    [](const ::testing::TestParamInfo<UnloadCase>& param) {
      return std::string(param.param.name);
    });

// Whether the file at path is mapped in this process now.
bool Mapped(const char* path) {
  void* library = dlopen(path, RTLD_NOW | RTLD_NOLOAD);
  if (library == nullptr) {
    return false;
  }
  dlclose(library);
  return true;
}

// The last unload unmaps the file, whichever threads made the module's
// contexts current and whether or not set-down came first; loading it
// again starts afresh (its counters at zero, set-up and frames working).
class ModuleReloadTest : public ::testing::TestWithParam<bool> {};

TEST_P(ModuleReloadTest, LastUnloadUnmapsTheFileAndLoadingAgainStartsAfresh) {
  const bool setdown = GetParam();
  {
    Host host(kTest, Options(setdown));
    SetUpAndRender(host);  // this thread makes the module's contexts current
    host.on_thread(0, [&] {
      const World input = fxhost::make_test_pattern(48, 27, Depth::k8);
      World output = input;
      EXPECT_TRUE(host.render_frame(input, output).ok());
    });
    EXPECT_EQ(ModuleProbe(kTest).Read().busyLoops, 2u);
    if (setdown) {
      ASSERT_TRUE(host.global_setdown().ok());
    }
  }
  EXPECT_FALSE(Mapped(kTest)) << "the module file stays mapped after its last unload";

  Host again(kTest, Options(true));
  EXPECT_EQ(ModuleProbe(kTest).Read().busyLoops, 0u) << "the old module's counters";
  SetUpAndRender(again);
  EXPECT_EQ(ModuleProbe(kTest).Read().busyLoops, 1u);
}

INSTANTIATE_TEST_SUITE_P(SetdownOrNot, ModuleReloadTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& param) {
                           return std::string(param.param ? "AfterSetdown" : "WithoutSetdown");
                         });

// The module's EGL contexts from `from` on in the log: made and not
// destroyed.
int LiveEglContexts(std::size_t from) {
  global_setup::ContextLog& log = global_setup::Contexts();
  std::lock_guard lock(log.mutex);
  int live = 0;
  for (std::size_t i = from; i < log.events.size(); ++i) {
    live += log.events[i].made ? 1 : -1;
  }
  return live;
}

// One cycle: the module loaded, set up and rendering on the calling
// thread, on a host thread and on a thread that outlives the unload, then
// unloaded without set-down on the calling thread. `from`: the cycle's
// first event in the log of the module's EGL contexts.
void LoadRenderAndUnload(std::size_t from) {
  std::promise<void> unloaded;
  std::thread parked;
  {
    Host host(kTest, Options(false));
    ASSERT_TRUE(global_setup::WatchModuleContexts(host));
    SetUpAndRender(host);
    host.on_thread(0, [&] { RenderOneFrame(host); });
    std::promise<void> rendered;
    parked = std::thread([&, unloadedFuture = unloaded.get_future()] {
      RenderOneFrame(host);
      rendered.set_value();
      unloadedFuture.wait();
    });
    rendered.get_future().wait();
    // The common context, this thread's, the host thread's and the
    // parked thread's, each with its window and class.
    const SnoozleTestProbe live = ModuleProbe(kTest).Read();
    EXPECT_EQ(live.liveContexts, 4);
    EXPECT_EQ(live.liveWindows, 4);
    EXPECT_EQ(live.liveClasses, 4);
    EXPECT_EQ(LiveEglContexts(from), 4);
  }
  EXPECT_FALSE(Mapped(kTest));
  unloaded.set_value();
  parked.join();
}

// A host that loads the module, renders and unloads it without set-down,
// again and again, as when it closes a project and opens another: each
// unload releases every context, window and class the module made (the
// common one, the unloading thread's, and those of a thread that rendered
// and is still alive; a host thread that ended released its own), so that
// nothing of a cycle stays behind: the module's EGL contexts all destroyed,
// watched where the module calls the EGL library, and the process's
// resident memory flat over the cycles.
TEST(RepeatedUnloadTest, EachUnloadWithoutSetdownLeavesTheProcessAsBefore) {
#if !defined(__x86_64__) && !defined(__aarch64__)
  GTEST_SKIP() << "the module's EGL imports cannot be redirected on this system";
#endif
  constexpr int kWarmUp = 3;
  constexpr int kCycles = 15;
  std::int64_t residentAfterWarmUp = 0;
  for (int cycle = 0; cycle < kCycles; ++cycle) {
    SCOPED_TRACE(::testing::Message() << "cycle " << cycle);
    std::size_t from = 0;
    {
      std::lock_guard lock(global_setup::Contexts().mutex);
      from = global_setup::Contexts().events.size();
    }
    // Each cycle on a thread of its own, which ends after the unload.
    std::thread([from] { LoadRenderAndUnload(from); }).join();
    ASSERT_EQ(LiveEglContexts(from), 0) << "EGL contexts the unload left";
    if (cycle + 1 == kWarmUp) {
      residentAfterWarmUp = process_stats::ResidentBytes();
    }
  }
  if (process_stats::ResidentMemoryMeaningful()) {
    // A cycle's contexts alone hold several MiB; the allocator may keep a
    // little of what was freed.
    const double growth =
        static_cast<double>(process_stats::ResidentBytes() - residentAfterWarmUp) /
        process_stats::kMiB;
    EXPECT_LT(growth, 16.0) << "MiB of resident memory over " << kCycles - kWarmUp << " cycles";
  }
}

}  // namespace
