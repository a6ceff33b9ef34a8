// The headless host: loads a module, answers every callback and suite the
// module uses, keeps the parameters, sends the commands, records calls and
// injects faults for tests.
//
//   fxhost::Host host(path);                  // throws HostError
//   host.global_setup(); host.params_setup(); host.update_params_ui();
//   host.set_param("CPU Load", 0);
//   World in = make_test_pattern(64, 36, Depth::k8), out = in;
//   FrameResult r = host.render_frame(in, out);
//   host.global_setdown();
//   EXPECT_TRUE(host.findings().empty());
#pragma once

#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <type_traits>
#include <vector>

#include "host/CallLog.h"
#include "host/CommandResult.h"
#include "host/FaultPlan.h"
#include "host/HostOptions.h"
#include "host/HostParam.h"
#include "host/HostThread.h"
#include "host/Module.h"
#include "host/World.h"
#include "sdk/FX_Interface.h"

namespace fxhost {

class HostState;

class Host {
 public:
  // Loads the module file (see Module::load). Throws HostError.
  explicit Host(const std::string& module_path, HostOptions options = {});
  explicit Host(Module module, HostOptions options = {});
  // Sends GLOBAL_SETDOWN when set-up succeeded and no set-down was sent
  // (unless HostOptions::setdown_at_end is off), ends the render threads,
  // then unloads the module.
  ~Host();
  Host(const Host&) = delete;
  Host& operator=(const Host&) = delete;

  const Module& module() const;
  HostOptions& options();
  CallLog& log();
  FaultPlan& faults();

  // --- Commands (each on the calling thread) ---------------------------
  CommandResult global_setup();
  CommandResult params_setup();
  CommandResult update_params_ui();
  CommandResult about();
  // A click on a button, found by its parameter name or button text.
  // Throws HostError when no button has that name.
  CommandResult click(std::string_view button);
  CommandResult user_changed_param(int32_t index);
  // sequence_data is handed in as in_data.sequence_data and out_data's.
  CommandResult global_setdown(FX_Handle sequence_data = nullptr);
  // Smart pre-render, then (if it succeeded) smart render of one frame at
  // the input's size and depth. `output` must match the input's size and
  // depth; it is what checkout_output hands out.
  FrameResult render_frame(const World& input, World& output, int frame = 0);
  // Any command with an extra record of the caller's; the parameter array
  // holds every parameter the host has and `output` may be null.
  CommandResult run_command(FX_Cmd cmd, void* extra = nullptr, World* output = nullptr);

  // --- Threads ---------------------------------------------------------
  // Persistent host threads, made on first use and kept until the host
  // ends, so a module's per-thread state lives across frames.
  HostThread& thread(int index);
  // Runs fn on host thread `index` and waits for its result.
  template <class Fn>
  auto on_thread(int index, Fn&& fn) -> decltype(fn());

  // --- Parameters ------------------------------------------------------
  // Index 0 is the input layer; the rest as the module added them.
  std::vector<HostParam> params() const;
  const HostParam& param(int index) const;  // throws HostError when out of range
  // Index of the parameter with that name, or -1.
  int find_param(std::string_view name) const;
  // Sets a float slider's value. Throws HostError for an unknown name, a
  // parameter that is not a float slider, or a value outside its valid
  // range.
  void set_param(std::string_view name, double value);
  void set_param(int index, double value);

  // --- Set-up results --------------------------------------------------
  // The words the last successful global set-up reported.
  const FX_OutData& setup_out() const;

  // --- Handles ---------------------------------------------------------
  // A host memory handle of the given size (for sequence data).
  FX_Handle new_handle(size_t bytes);
  bool handle_alive(FX_Handle handle) const;

  // --- Checks ----------------------------------------------------------
  // Violations found after commands: suites not released, parameters not
  // checked in, effect or stream references not disposed, the host's GL
  // context not current again, a released suite never acquired, ... Each
  // names the command.
  std::vector<std::string> findings() const;
  void clear_findings();
  // Effect and stream references alive now.
  int live_effect_refs() const;
  int live_stream_refs() const;

 private:
  std::unique_ptr<HostState> state_;
};

template <class Fn>
auto Host::on_thread(int index, Fn&& fn) -> decltype(fn()) {
  using R = decltype(fn());
  if constexpr (std::is_void_v<R>) {
    thread(index).post([&] { fn(); }).get();
  } else {
    std::optional<R> result;
    thread(index).post([&] { result.emplace(fn()); }).get();
    return std::move(*result);
  }
}

}  // namespace fxhost
