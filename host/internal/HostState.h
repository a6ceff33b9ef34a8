// The host's inner state, shared by the files that implement callbacks,
// suites and commands. Not part of the public interface.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/CallLog.h"
#include "host/CallNames.h"
#include "host/CommandResult.h"
#include "host/FaultPlan.h"
#include "host/HostOptions.h"
#include "host/HostParam.h"
#include "host/HostThread.h"
#include "host/Module.h"
#include "host/World.h"
#include "sdk/FX_Interface.h"
#include "sdk/ThreadSafety.h"

namespace fxhost {
class HostState;
}  // namespace fxhost

// The effect instance the host hands out as effect_ref.
struct FX_ProgData {
  fxhost::HostState* host;
};

namespace fxhost {

// Host objects behind the effect and stream references.
struct EffectRefObject {
  int id;
};
struct StreamRefObject {
  int param_index;
  HG_EffectRefH effect;
};

// What pre-render and render of one frame share: the layer checkouts.
struct FrameState {
  std::set<int32_t> layer_checkouts;
};

// Everything that belongs to the command in progress on one thread.
struct CommandContext {
  HostState* host = nullptr;
  FX_Cmd cmd = -1;
  const World* input = nullptr;
  World* output = nullptr;
  FX_EffectWorld input_record{};   // handed out at layer and pixel checkout
  FX_EffectWorld output_record{};  // handed out at output checkout
  FrameState* frame = nullptr;
  std::map<std::pair<std::string, int32_t>, int> suites;        // acquired minus released
  std::vector<std::pair<const FX_ParamDef*, int>> checked_out;  // record, index
  std::vector<HG_EffectRefH> effects_made;
  std::vector<HG_StreamRefH> streams_made;
  std::vector<std::string> findings;

  // The command running on the calling thread, or null.
  static CommandContext* current();
  static void set_current(CommandContext* context);
};

// One callback or suite call in progress: counts it for fault injection
// and records it in the log when it finishes.
class Call {
 public:
  Call(HostState& host, std::string_view function, std::string text = {},
       std::vector<std::pair<std::string, int64_t>> args = {});
  // The injected fault for this call, if any.
  const std::optional<FaultAction>& fault() const { return fault_; }
  bool fails() const { return fault_ && fault_->kind == FaultAction::Kind::kFail; }
  bool null_result() const { return fault_ && fault_->kind == FaultAction::Kind::kNullResult; }
  void arg(std::string key, int64_t value) { record_.args.emplace_back(std::move(key), value); }
  // Records the call with its result and returns the result.
  FX_Err finish(FX_Err result);
  // Records the injected failure and returns its code.
  FX_Err finish_fault() {
    record_.injected = true;
    return finish(fault_->code);
  }

 private:
  HostState& host_;
  CallRecord record_;
  std::optional<FaultAction> fault_;
};

class HostState {
 public:
  HostState(Module module, HostOptions options);
  ~HostState();

  Module module;
  HostOptions options;
  CallLog log;
  FaultPlan faults;
  FX_ProgData instance{this};
  FX_UtilCallbacks utils{};
  FX_BasicSuite basic_suite{};

  mutable Mutex mutex;
  std::vector<HostParam> params GUARDED_BY(mutex);
  FX_OutData setup_out GUARDED_BY(mutex){};
  bool set_up GUARDED_BY(mutex) = false;
  bool set_down GUARDED_BY(mutex) = false;
  std::map<HG_EffectRefH, std::unique_ptr<EffectRefObject>> effects GUARDED_BY(mutex);
  std::map<HG_StreamRefH, std::unique_ptr<StreamRefObject>> streams GUARDED_BY(mutex);
  std::map<FX_Handle, std::unique_ptr<std::byte[]>> handles GUARDED_BY(mutex);
  std::vector<std::string> findings GUARDED_BY(mutex);
  int next_effect_id GUARDED_BY(mutex) = 1;

  Mutex threads_mutex;
  std::vector<std::unique_ptr<HostThread>> threads GUARDED_BY(threads_mutex);

  struct CommandSetup {
    FX_Cmd cmd = -1;
    void* extra = nullptr;
    bool pass_params = true;        // hand in the parameter array
    bool only_input_param = false;  // PARAMS_SETUP: the array holds the layer only
    const World* input = nullptr;
    World* output = nullptr;
    int frame = 0;
    FX_Handle sequence_data = nullptr;
    FrameState* frame_state = nullptr;
  };
  CommandResult run(const CommandSetup& setup);
  FrameResult render_frame(const World& input, World& output, int frame);

  void add_finding(std::string finding);
  // The host behind an effect_ref, checked against the running command.
  static HostState* from_ref(FX_ProgPtr effect_ref);
  // The host of the command running on this thread, or null.
  static HostState* current();

  void reset_params();  // back to the input layer alone
};

// Fills the callback tables of a host.
void install_callbacks(HostState& host);
void install_basic_suite(HostState& host);

// The host's own OpenGL context on the calling thread (made on first use).
// Returns an error message, empty on success.
std::string make_host_gl_context_current();
bool host_gl_context_is_current();

}  // namespace fxhost
