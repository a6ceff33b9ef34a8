// Two copies of the module in one process, as when a host loads two module
// files built on this code (here: the module file and a copy of it under
// another name). The copies share the one libglbinding, and with it one
// block: the lock that keeps glbinding's states from growing while a
// thread of either copy is inside OpenGL, and the states registered for
// their contexts. The block is found through an entry the first copy
// registers with glbinding (Binding::additionalFunctions) and lives until
// the last copy unloads; each copy gives back the states its contexts held
// when it unloads.
//
// Use of a freed block shows under the address checker, which runs this
// program whole; the entry in glbinding's list shows it in every build.
#include <glbinding/AbstractFunction.h>
#include <glbinding/Binding.h>

#include <future>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "gl/BindingStates.h"
#include "host/Host.h"
#include "host/WorldOps.h"
#include "tests/reliability/support/ModuleFileCopy.h"
#include "tests/support/own_process/OwnProcess.h"

namespace {

using fxhost::Depth;
using fxhost::Host;
using fxhost::World;

// The functions registered with glbinding besides its own: the block's
// entry is the module's one.
std::vector<const glbinding::AbstractFunction*> AdditionalFunctions() {
  const auto& functions = glbinding::Binding::additionalFunctions();
  return {functions.begin(), functions.end()};
}

fxhost::HostOptions Options(bool setdownAtUnload) {
  fxhost::HostOptions options;
  options.setdown_at_end = setdownAtUnload;
  options.record_calls = false;
  return options;
}

void SetUpModule(Host& host) {
  ASSERT_TRUE(host.global_setup().ok());
  ASSERT_TRUE(host.params_setup().ok());
  host.set_param("CPU Load", 0);
  host.set_param("GPU Load", 1);
}

// One frame on each of the host threads [first, first + count), all at
// once; each thread's first frame opens its context. True when every frame
// rendered and gave back its input.
bool RenderOnThreads(Host& host, int first, int count) {
  const World input = fxhost::make_test_pattern(24, 14, Depth::k8, 2);
  std::vector<World> outputs(static_cast<std::size_t>(count), World(24, 14, Depth::k8, 2));
  std::vector<std::optional<fxhost::FrameResult>> results(static_cast<std::size_t>(count));
  std::vector<std::future<void>> done;
  for (int t = 0; t < count; ++t) {
    const auto i = static_cast<std::size_t>(t);
    done.push_back(host.thread(first + t).post(
        [&, i] { results[i] = host.render_frame(input, outputs[i], static_cast<int>(i)); }));
  }
  for (auto& d : done) d.get();
  bool ok = true;
  for (std::size_t i = 0; i < results.size(); ++i) {
    const bool rendered =
        results[i].has_value() && results[i]->ok() && fxhost::same_pixels(outputs[i], input);
    EXPECT_TRUE(rendered) << "thread " << first + static_cast<int>(i);
    ok = ok && rendered;
  }
  return ok;
}

// How the second copy leaves: set down first, or unloaded with its contexts
// still open (the unload tears them down).
struct SecondCopyEnd {
  const char* name;
  bool setdown;
};

void PrintTo(const SecondCopyEnd& end, std::ostream* os) { *os << end.name; }

class SecondCopyUnloadedTest : public ::testing::TestWithParam<SecondCopyEnd> {};

// The second copy renders on threads of its own and unloads while the
// first stays loaded: the first's states, lock and entry stay; it renders
// on threads it knows and on new ones, sets down and unloads, and the last
// unload takes the entry out. Each case in a process of its own, whose
// glbinding has met no copy before.
TEST_P(SecondCopyUnloadedTest, FirstCopyGoesOnRendersAndUnloadsCleanly) {
  const SecondCopyEnd end = GetParam();
  EXPECT_PASSES_IN_OWN_PROCESS([end] {
    const std::vector<const glbinding::AbstractFunction*> before = AdditionalFunctions();
    std::optional<Host> first(std::in_place, SNOOZLE_MODULE_PATH, Options(true));
    SetUpModule(*first);
    ASSERT_TRUE(RenderOnThreads(*first, 0, 2));
    const std::vector<const glbinding::AbstractFunction*> withFirst = AdditionalFunctions();
    ASSERT_EQ(withFirst.size(), before.size() + 1) << "the first copy's entry";
    {
      const ModuleFileCopy file(SNOOZLE_MODULE_PATH);
      Host second(file.path(), Options(false));
      SetUpModule(second);
      EXPECT_TRUE(RenderOnThreads(second, 0, 3));
      EXPECT_EQ(AdditionalFunctions(), withFirst) << "the second copy shares the first's entry";
      if (end.setdown) {
        EXPECT_TRUE(second.global_setdown().ok());
      }
    }
    // Not on: the first copy would use what was freed.
    ASSERT_EQ(AdditionalFunctions(), withFirst)
        << "the second copy's unload took out what the first still uses";

    // Threads the first copy knows, then new ones (which take the states
    // the second copy gave back), twice over.
    for (int round = 0; round < 2; ++round) {
      EXPECT_TRUE(RenderOnThreads(*first, 0, 5)) << "round " << round;
    }
    EXPECT_TRUE(first->global_setdown().ok());
    EXPECT_EQ(first->findings(), std::vector<std::string>{});
    first.reset();
    EXPECT_EQ(AdditionalFunctions(), before) << "the last copy's unload leaves its entry behind";
  });
}

INSTANTIATE_TEST_SUITE_P(Ends, SecondCopyUnloadedTest,
                         ::testing::Values(SecondCopyEnd{"AfterSetdown", true},
                                           SecondCopyEnd{"WithoutSetdown", false}),
                         [](const ::testing::TestParamInfo<SecondCopyEnd>& param) {
                           return std::string(param.param.name);
                         });

// One copy loaded, set up and unloaded over and over while another stays
// loaded (the block lives on): each unload gives back the states its
// contexts held, so the next load's contexts take them again and glbinding
// never grows its states. Enough cycles that states kept would use up every
// one the first batch registered.
TEST(OneCopyReloaded, GlbindingsStatesStayAsTheFirstBatchLeftThem) {
  constexpr int kThreads = 4;
  // The reloaded copy's contexts: the common one and one per thread.
  const int cycles = FXGL::ProvidedBindingContexts() / (kThreads + 1) + 3;
  Host stays(SNOOZLE_MODULE_PATH, Options(true));
  SetUpModule(stays);
  ASSERT_TRUE(RenderOnThreads(stays, 0, 1));
  const int capacity = FXGL::BindingStateCapacity();

  const ModuleFileCopy file(SNOOZLE_MODULE_PATH);
  for (int cycle = 0; cycle < cycles; ++cycle) {
    SCOPED_TRACE(::testing::Message() << "cycle " << cycle);
    {
      // Every other cycle unloads without set-down.
      Host reloaded(file.path(), Options(cycle % 2 == 0));
      SetUpModule(reloaded);
      ASSERT_TRUE(RenderOnThreads(reloaded, 0, kThreads));
    }
    ASSERT_EQ(FXGL::BindingStateCapacity(), capacity) << "glbinding's states grew";
  }
  EXPECT_TRUE(RenderOnThreads(stays, 0, 2));
  EXPECT_TRUE(stays.global_setdown().ok());
  EXPECT_EQ(stays.findings(), std::vector<std::string>{});
}

}  // namespace
