/*
 * Puts an effect's entry point behind an in-process host module that stands between the effect and
 * the host's callbacks. Entry passes the effect a copy of in_data whose checkout_param and basic
 * suite go through wrappers. Float-slider values set by a test are written into the parameters
 * handed in or checked out. Acquiring world suite version 2 returns a copy of the host's table
 * whose pixel-format query can hold threads at a gate. Shared state lives in one Settings behind
 * its mutex; Make resets it and sets the target before building the module.
 */
#include "tests/support/host_fixtures/ProxyModule.h"

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>

namespace proxy {
namespace {

// Shared by every thread the host calls on; each field is read and written under the mutex.
struct Settings {
  std::mutex mutex;
  std::condition_variable changed;
  FX_EntryPointFunc target = nullptr;
  std::map<int, double> values;
  int gateClosedFor = 0;  // GPU stages still to stop at the gate
  int waiting = 0;        // threads that reached it since it closed
  bool open = true;
  // The host's own tables, called through by the wrappers below.
  FX_Err (*checkoutParam)(FX_ProgPtr, int32_t, int32_t, int32_t, uint32_t, FX_ParamDef*) = nullptr;
  const FX_BasicSuite* basicSuite = nullptr;
  const FX_WorldSuite2* worldSuite = nullptr;
};

Settings& S() {
  static Settings settings;
  return settings;
}

// Per-thread values are checked before the shared ones and win over them. Reset does not clear
// them.
thread_local std::map<int, double> tValues;

void Override(int index, FX_ParamDef* def) {
  // Only float sliders are changed; other parameter types keep the host's values.
  if (def == nullptr || def->param_type != FX_Param_FLOAT_SLIDER) {
    return;
  }
  if (const auto found = tValues.find(index); found != tValues.end()) {
    def->u.fs_d.value = found->second;
    return;
  }
  std::lock_guard lock(S().mutex);
  if (const auto found = S().values.find(index); found != S().values.end()) {
    def->u.fs_d.value = found->second;
  }
}

FX_Err CheckoutParam(FX_ProgPtr ref, int32_t index, int32_t time, int32_t step, uint32_t scale,
                     FX_ParamDef* def) {
  decltype(Settings::checkoutParam) checkout = nullptr;
  {
    std::lock_guard lock(S().mutex);
    // The host's function is copied under the lock and called outside it. Its value is overridden
    // only when the host succeeded.
    checkout = S().checkoutParam;
  }
  const FX_Err err = checkout(ref, index, time, step, scale, def);
  if (err == FX_Err_NONE) {
    Override(index, def);
  }
  return err;
}

FX_Err GetPixelFormat(const FX_EffectWorld* world, FX_PixelFormat* format) {
  Settings& s = S();
  const FX_WorldSuite2* suite = nullptr;
  {
    std::unique_lock lock(s.mutex);
    // Example: after CloseGate(2), the first two queries each lower gateClosedFor, raise waiting
    // and block until OpenGate; a third query passes straight through. notify_all wakes WaitAtGate
    // to recount.
    if (s.gateClosedFor > 0) {
      --s.gateClosedFor;
      ++s.waiting;
      s.changed.notify_all();
      s.changed.wait(lock, [&] { return s.open; });
    }
    suite = s.worldSuite;
  }
  // The host's own query is called after the gate, without holding the lock.
  return suite->FX_GetPixelFormat(world, format);
}

// One copy serves every caller; it differs from the host's table only in FX_GetPixelFormat.
FX_WorldSuite2 gWorldSuite{};

const FX_BasicSuite* HostBasicSuite() {
  std::lock_guard lock(S().mutex);
  return S().basicSuite;
}

FX_Err AcquireSuite(const char* name, int32_t version, const void** suite) {
  Settings& s = S();
  // Reached only through kBasicSuite, which Entry hands out only after recording the host's basic
  // suite.
  const FX_Err err = HostBasicSuite()->AcquireSuite(name, version, suite);
  // Only a successful acquisition of world suite version 2 with a non-null table is redirected;
  // any other suite passes through as the host gave it.
  if (err == FX_Err_NONE && suite != nullptr && *suite != nullptr && name != nullptr &&
      std::strcmp(name, kFXWorldSuite) == 0 && version == kFXWorldSuiteVersion2) {
    std::lock_guard lock(s.mutex);
    const auto* table = static_cast<const FX_WorldSuite2*>(*suite);
    // The host's table never changes, so ours is written once, before any
    // thread can read it.
    if (s.worldSuite != table) {
      s.worldSuite = table;
      gWorldSuite = *table;
      gWorldSuite.FX_GetPixelFormat = GetPixelFormat;
    }
    *suite = &gWorldSuite;
  }
  return err;
}

FX_Err ReleaseSuite(const char* name, int32_t version) {
  return HostBasicSuite()->ReleaseSuite(name, version);
}

const FX_BasicSuite kBasicSuite{AcquireSuite, ReleaseSuite};

FX_Err Entry(FX_Cmd cmd, FX_InData* in_data, FX_OutData* out_data, FX_ParamDef* params[],
             FX_EffectWorld* output, void* extra) {
  Settings& s = S();
  // Without in_data there are no callbacks to wrap, so the call goes straight to the target.
  if (in_data == nullptr) {
    return s.target(cmd, in_data, out_data, params, output, extra);
  }
  // The host's records stay as they are: the effect gets a copy whose
  // callbacks and basic suite lead through the wrappers.
  FX_InData proxied = *in_data;
  {
    std::lock_guard lock(s.mutex);
    // Refreshed on every command that has in_data, so the wrappers call the latest host functions.
    s.checkoutParam = in_data->inter.checkout_param;
    if (in_data->basic_suiteP != nullptr) {
      s.basicSuite = in_data->basic_suiteP;
    }
  }
  proxied.inter.checkout_param = CheckoutParam;
  if (in_data->basic_suiteP != nullptr) {
    proxied.basic_suiteP = &kBasicSuite;
  }
  // The host hands its parameter array out as copies of its own records.
  if (params != nullptr) {
    // The array is read up to its null entry; i is the same index checkout_param receives.
    for (int i = 0; params[i] != nullptr; ++i) {
      Override(i, params[i]);
    }
  }
  return s.target(cmd, &proxied, out_data, params, output, extra);
}

}  // namespace

fxhost::Module Make(FX_EntryPointFunc target, std::string path) {
  // Values and a closed gate left from an earlier test would otherwise carry over into the new
  // module.
  Reset();
  {
    std::lock_guard lock(S().mutex);
    S().target = target;
  }
  return fxhost::Module::in_process(Entry, std::move(path));
}

void OverrideValues(std::map<int, double> values) {
  std::lock_guard lock(S().mutex);
  S().values = std::move(values);
}

void OverrideValuesOnThisThread(std::map<int, double> values) { tValues = std::move(values); }

void CloseGate(int count) {
  std::lock_guard lock(S().mutex);
  // waiting is zeroed so that WaitAtGate counts only the threads arriving after this close.
  S().gateClosedFor = count;
  S().waiting = 0;
  S().open = false;
}

bool WaitAtGate(int count) {
  std::unique_lock lock(S().mutex);
  // Returns false when fewer than `count` threads reach the gate within two minutes.
  return S().changed.wait_for(lock, std::chrono::minutes(2), [&] { return S().waiting >= count; });
}

void OpenGate() {
  std::lock_guard lock(S().mutex);
  S().gateClosedFor = 0;
  S().open = true;
  S().changed.notify_all();
}

void Reset() {
  // Releases any thread held at the gate before the shared values are dropped; per-thread values
  // are left as they are.
  OpenGate();
  std::lock_guard lock(S().mutex);
  S().values.clear();
}

}  // namespace proxy
