// The concurrency cases against the module file, loaded as the host loads
// it; see ConcurrencyCases.h.
#include "tests/reliability/support/ConcurrencyCases.h"

namespace {

FX_EntryPointFunc FileEntryPoint() {
  static const fxhost::Module module = fxhost::Module::load(SNOOZLE_MODULE_PATH);
  return module.entry_point();
}

INSTANTIATE_TEST_SUITE_P(ModuleFile, ConcurrencyTest,
                         ::testing::Values(ModuleSource{"ModuleFile", FileEntryPoint, false}),
                         SourceName);

}  // namespace
