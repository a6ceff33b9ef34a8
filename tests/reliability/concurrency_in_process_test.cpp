// The concurrency cases against the module's code linked into this test,
// where the platform's counts see every context, window, class and device
// context the effect makes; see ConcurrencyCases.h.
#include "BindingStates.h"
#include "ConcurrencyCases.h"

extern "C" FX_Err EntryPointFunc(FX_Cmd cmd, FX_InData* in_data, FX_OutData* out_data,
                                 FX_ParamDef* params[], FX_EffectWorld* output, void* extra);

namespace {

FX_EntryPointFunc InProcessEntryPoint() { return EntryPointFunc; }

INSTANTIATE_TEST_SUITE_P(InProcess, ConcurrencyTest,
                         ::testing::Values(ModuleSource{"InProcess", InProcessEntryPoint, true}),
                         SourceName);

// Two copies of the platform in one process, as when a host loads two
// modules built on this code: the module file's and this test's. A thread's
// first frame with the second copy must render like any other, and the
// second copy leaves glbinding's states as the first provided them.
TEST(TwoPlatformCopies, EachCopysContextsAreTheirOwnToGlbinding) {
  const fxhost::World input = fxhost::make_test_pattern(8, 8, fxhost::Depth::k8);
  const auto renderOnAThread = [&](fxhost::Host& host) {
    EXPECT_TRUE(host.global_setup().ok());
    EXPECT_TRUE(host.params_setup().ok());
    host.set_param("CPU Load", 0);
    host.set_param("GPU Load", 1);
    fxhost::World output(8, 8, fxhost::Depth::k8);
    EXPECT_TRUE(host.on_thread(0, [&] { return host.render_frame(input, output); }).ok());
    EXPECT_TRUE(host.global_setdown().ok());
  };
  {
    fxhost::Host file(SNOOZLE_MODULE_PATH);
    renderOnAThread(file);
  }
  const int capacity = FXGL::BindingStateCapacity();
  EXPECT_GE(capacity, FXGL::ProvidedBindingContexts());
  fxhost::Host inProcess(fxhost::Module::in_process(EntryPointFunc, SNOOZLE_MODULE_PATH));
  renderOnAThread(inProcess);
  EXPECT_EQ(FXGL::BindingStateCapacity(), capacity);
}

}  // namespace
