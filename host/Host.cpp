/*
 * Implements the public Host on top of a HostState it owns. Each command method builds a
 * CommandSetup and hands it to HostState::run. After set-up and set-down, it updates the shared
 * flags and findings under state_->mutex. The parameter, handle and finding accessors take that
 * same mutex, while the host threads are guarded by threads_mutex. The destructor keeps a fixed
 * order: it sends set-down first, then joins the threads, then drops the state, which unloads the
 * module.
 */
#include "host/Host.h"

#include <fmt/format.h>

#include <cmath>
#include <cstring>

#include "host/HostError.h"
#include "host/internal/HostState.h"

namespace fxhost {

Host::Host(const std::string& module_path, HostOptions options)
    : Host(Module::load(module_path), options) {}

Host::Host(Module module, HostOptions options)
    : state_(std::make_unique<HostState>(std::move(module), options)) {
  // Checking here lets every later call through entry_point() assume a non-null function.
  if (state_->module.entry_point() == nullptr) throw HostError("the module has no entry point");
}

Host::~Host() {
  bool needs_setdown = false;
  {
    MutexLock lock(state_->mutex);
    needs_setdown = state_->options.setdown_at_end && state_->set_up && !state_->set_down;
  }
  // The flags are read under the lock, but global_setdown runs only after the lock is released,
  // because it runs a command and then locks the same mutex itself.
  if (needs_setdown) global_setdown();
  {
    MutexLock lock(state_->threads_mutex);
    // Joining happens before state_.reset(), so no host thread can still be inside module code
    // when the module is unloaded.
    state_->threads.clear();  // joins
  }
  state_.reset();  // unloads the module last
}

const Module& Host::module() const { return state_->module; }
HostOptions& Host::options() { return state_->options; }
CallLog& Host::log() { return state_->log; }
FaultPlan& Host::faults() { return state_->faults; }

namespace {
// Sets only the command and its extra; every other field keeps CommandSetup's defaults.
HostState::CommandSetup plain(FX_Cmd cmd, void* extra = nullptr) {
  HostState::CommandSetup setup;
  setup.cmd = cmd;
  setup.extra = extra;
  return setup;
}
}  // namespace

CommandResult Host::global_setup() {
  // The command runs without the lock held, because callbacks made during it take the mutex
  // themselves.
  CommandResult result = state_->run(plain(FX_Cmd_GLOBAL_SETUP));
  MutexLock lock(state_->mutex);
  if (result.ok()) {
    state_->setup_out = result.out;
    state_->set_up = true;
    state_->set_down = false;
    // Runs only when the module carries a registration. A mismatch becomes a finding, not an
    // error, so result is returned unchanged. Example: a reported my_version of 0x10000 against a
    // registered 0x10001 gives "GLOBAL_SETUP: my_version 0x10000 differs from the registration's
    // 0x10001".
    if (const auto& reg = state_->module.registration()) {
      const struct {
        const char* what;
        uint32_t reported;
        uint32_t registered;
      } checks[] = {
          {"my_version", result.out.my_version, reg->version},
          {"out_flags", static_cast<uint32_t>(result.out.out_flags), reg->out_flags},
          {"out_flags2", static_cast<uint32_t>(result.out.out_flags2), reg->out_flags2},
      };
      for (const auto& check : checks) {
        if (check.reported != check.registered) {
          state_->findings.push_back(
              fmt::format("GLOBAL_SETUP: {} {:#x} differs from the registration's {:#x}",
                          check.what, check.reported, check.registered));
        }
      }
    }
  }
  return result;
}

CommandResult Host::params_setup() {
  // Parameters drop back to the lone input layer first, so a repeated PARAMS_SETUP starts afresh
  // and the count below reflects only what this run added.
  state_->reset_params();
  HostState::CommandSetup setup = plain(FX_Cmd_PARAMS_SETUP);
  // Only the input layer is handed in, since the other parameters are the ones the module is about
  // to add.
  setup.only_input_param = true;
  CommandResult result = state_->run(setup);
  MutexLock lock(state_->mutex);
  // num_params includes the layer at index 0, so a module that adds 3 parameters must report 4.
  if (result.ok() && result.out.num_params != static_cast<int32_t>(state_->params.size())) {
    state_->findings.push_back(fmt::format("PARAMS_SETUP: num_params {} but {} parameters held",
                                           result.out.num_params, state_->params.size()));
  }
  return result;
}

CommandResult Host::update_params_ui() { return state_->run(plain(FX_Cmd_UPDATE_PARAMS_UI)); }

CommandResult Host::about() { return state_->run(plain(FX_Cmd_ABOUT)); }

CommandResult Host::click(std::string_view button) {
  int index = -1;
  {
    MutexLock lock(state_->mutex);
    // The loop does not stop at the first match, so the last button with that name or text wins.
    // An empty button string never matches.
    for (const HostParam& param : state_->params) {
      if (param.is_button() && !button.empty() &&
          (param.name == button || param.button_text == button)) {
        index = param.index;
      }
    }
  }
  // The lock is already released here, because running the command locks the mutex again.
  if (index < 0) throw HostError(fmt::format("no button named \"{}\"", button));
  return user_changed_param(index);
}

CommandResult Host::user_changed_param(int32_t index) {
  FX_UserChangedParamExtra extra{index};
  return state_->run(plain(FX_Cmd_USER_CHANGED_PARAM, &extra));
}

CommandResult Host::global_setdown(FX_Handle sequence_data) {
  HostState::CommandSetup setup = plain(FX_Cmd_GLOBAL_SETDOWN);
  setup.sequence_data = sequence_data;
  CommandResult result = state_->run(setup);
  MutexLock lock(state_->mutex);
  // set_down is set whatever the result, so the destructor never sends a second set-down after a
  // failed one.
  state_->set_down = true;
  return result;
}

FrameResult Host::render_frame(const World& input, World& output, int frame) {
  return state_->render_frame(input, output, frame);
}

CommandResult Host::run_command(FX_Cmd cmd, void* extra, World* output) {
  HostState::CommandSetup setup = plain(cmd, extra);
  setup.output = output;
  return state_->run(setup);
}

HostThread& Host::thread(int index) {
  // Threads are made up to the requested index, so index 5 on a fresh host creates six threads.
  if (index < 0 || index > 1024) throw HostError("host thread index out of range");
  MutexLock lock(state_->threads_mutex);
  auto& threads = state_->threads;
  while (threads.size() <= static_cast<size_t>(index)) {
    threads.push_back(std::make_unique<HostThread>());
  }
  return *threads[static_cast<size_t>(index)];
}

std::vector<HostParam> Host::params() const {
  MutexLock lock(state_->mutex);
  return state_->params;
}

const HostParam& Host::param(int index) const {
  MutexLock lock(state_->mutex);
  if (index < 0 || static_cast<size_t>(index) >= state_->params.size()) {
    throw HostError(fmt::format("no parameter {}", index));
  }
  return state_->params[static_cast<size_t>(index)];
}

int Host::find_param(std::string_view name) const {
  MutexLock lock(state_->mutex);
  // An empty name never matches, even if a parameter's name is empty.
  if (name.empty()) return -1;
  for (const HostParam& param : state_->params) {
    if (param.name == name) return param.index;
  }
  return -1;
}

void Host::set_param(std::string_view name, double value) {
  // find_param releases its lock before the index overload takes it again, so the mutex is never
  // held twice.
  const int index = find_param(name);
  if (index < 0) throw HostError(fmt::format("unknown parameter \"{}\"", name));
  set_param(index, value);
}

void Host::set_param(int index, double value) {
  MutexLock lock(state_->mutex);
  if (index < 0 || static_cast<size_t>(index) >= state_->params.size()) {
    throw HostError(fmt::format("no parameter {}", index));
  }
  HostParam& param = state_->params[static_cast<size_t>(index)];
  if (!param.is_slider()) {
    throw HostError(fmt::format("parameter \"{}\" is not a float slider", param.name));
  }
  const FX_FloatSliderDef& slider = param.def.u.fs_d;
  // isfinite is needed because a NaN would pass both range comparisons.
  if (!std::isfinite(value) || value < slider.valid_min || value > slider.valid_max) {
    throw HostError(fmt::format("value {} for \"{}\" is outside its valid range {} to {}", value,
                                param.name, slider.valid_min, slider.valid_max));
  }
  // Only the host's record changes. The module sees the new value in the next command's parameter
  // array, which is copied from these records.
  param.def.u.fs_d.value = value;
}

const FX_OutData& Host::setup_out() const { return state_->setup_out; }

FX_Handle Host::new_handle(size_t bytes) {
  // A request for zero bytes gets a one-byte block, so each handle is a distinct non-null address.
  auto block = std::make_unique<std::byte[]>(bytes == 0 ? 1 : bytes);
  FX_Handle handle = block.get();
  MutexLock lock(state_->mutex);
  // The handle is keyed by its own address, and the block stays alive in the map as long as the
  // HostState does.
  state_->handles.emplace(handle, std::move(block));
  return handle;
}

bool Host::handle_alive(FX_Handle handle) const {
  MutexLock lock(state_->mutex);
  return state_->handles.count(handle) != 0;
}

std::vector<std::string> Host::findings() const {
  MutexLock lock(state_->mutex);
  return state_->findings;
}

void Host::clear_findings() {
  MutexLock lock(state_->mutex);
  state_->findings.clear();
}

int Host::live_effect_refs() const {
  MutexLock lock(state_->mutex);
  return static_cast<int>(state_->effects.size());
}

int Host::live_stream_refs() const {
  MutexLock lock(state_->mutex);
  return static_cast<int>(state_->streams.size());
}

}  // namespace fxhost
