// Sending commands: in-data and out-data, the parameter array, the checks
// made after every command.
#include <fmt/format.h>

#include <cstring>

#include "host/HostError.h"
#include "host/WorldOps.h"
#include "host/internal/HostState.h"

namespace fxhost {

FX_PreRenderCallbacks pre_render_callbacks();
FX_SmartRenderCallbacks smart_render_callbacks();
FX_InteractCallbacks interact_callbacks();

namespace {
// The pointer is per thread, so commands running at once on different host threads each see their
// own context.
thread_local CommandContext* t_context = nullptr;
}  // namespace

CommandContext* CommandContext::current() { return t_context; }
void CommandContext::set_current(CommandContext* context) { t_context = context; }

// Records the function, the calling thread and the current command (-1 outside any command). It
// asks the fault plan while being constructed, so the call is counted before any normal work or
// injected fault.
Call::Call(HostState& host, std::string_view function, std::string text,
           std::vector<std::pair<std::string, int64_t>> args)
    : host_(host) {
  record_.function = std::string(function);
  record_.thread = std::this_thread::get_id();
  const CommandContext* context = CommandContext::current();
  record_.command = context ? context->cmd : -1;
  record_.text = std::move(text);
  record_.args = std::move(args);
  fault_ = host.faults.on_call(function);
}

// The record is moved into the log only when record_calls is on. The result is passed straight
// through, so a callback can end with return finish(err).
FX_Err Call::finish(FX_Err result) {
  record_.result = result;
  if (host_.options.record_calls) host_.log.record(std::move(record_));
  return result;
}

HostState::HostState(Module module_in, HostOptions options_in)
    : module(std::move(module_in)), options(options_in) {
  // The callbacks and the basic suite are installed before reset_params leaves the input layer at
  // index 0.
  install_callbacks(*this);
  install_basic_suite(*this);
  reset_params();
}

HostState::~HostState() = default;

void HostState::reset_params() {
  MutexLock lock(mutex);
  params.clear();
  HostParam layer;
  layer.index = 0;
  layer.def.param_type = FX_Param_LAYER;
  params.push_back(layer);
}

HostState* HostState::current() {
  CommandContext* context = CommandContext::current();
  return context ? context->host : nullptr;
}

// Outside a command there is no context, so null is returned and no finding is made. Inside one, a
// foreign effect_ref adds a finding to that command's list.
HostState* HostState::from_ref(FX_ProgPtr effect_ref) {
  HostState* host = current();
  if (host == nullptr) return nullptr;
  if (effect_ref != &host->instance) {
    CommandContext::current()->findings.push_back("a callback got an effect_ref not the host's");
    return nullptr;
  }
  return host;
}

void HostState::add_finding(std::string finding) {
  MutexLock lock(mutex);
  findings.push_back(std::move(finding));
}

// Makes a context current on this thread for the callbacks, builds a parameter array of copies,
// the in-data and a zeroed out-data, then calls the entry point. Afterwards it logs the call and
// turns whatever the context gathered into findings.
CommandResult HostState::run(const CommandSetup& setup) {
  CommandContext context;
  context.host = this;
  context.cmd = setup.cmd;
  context.input = setup.input;
  context.output = setup.output;
  context.frame = setup.frame_state;
  // The context holds copies of the world records, so a module that writes record fields does not
  // change the World objects.
  if (setup.input) context.input_record = *setup.input->effect_world();
  if (setup.output) context.output_record = *setup.output->effect_world();

  // The parameter array: copies of the host's records, the layer holding
  // the input world when there is one.
  std::vector<FX_ParamDef> defs;
  std::vector<FX_ParamDef*> pointers;
  if (setup.pass_params) {
    MutexLock lock(mutex);
    // With only_input_param set, the array holds just the layer.
    const size_t count = setup.only_input_param ? 1 : params.size();
    defs.resize(count);
    // The copies mean a module's writes to its defs never reach the host's records.
    for (size_t i = 0; i < count; ++i) std::memcpy(&defs[i], &params[i].def, sizeof defs[i]);
    if (setup.input) defs[0].u.ld.world = context.input_record;
    for (FX_ParamDef& def : defs) pointers.push_back(&def);
    // A null pointer ends the array the module walks.
    pointers.push_back(nullptr);
  }

  FX_InData in_data{};
  in_data.inter = interact_callbacks();
  in_data.utils = faults.left_out(HostRecord::kUtils) ? nullptr : &utils;
  in_data.effect_ref = &instance;
  in_data.appl_id = options.appl_id;
  in_data.version = kHostInterfaceVersion;
  // Example: frame 3 with a time_step of 100 gives a current_time of 300.
  in_data.current_time = setup.frame * options.time_step;
  in_data.time_step = options.time_step;
  in_data.time_scale = options.time_scale;
  in_data.width = setup.input ? setup.input->width() : 0;
  in_data.height = setup.input ? setup.input->height() : 0;
  in_data.sequence_data = setup.sequence_data;
  in_data.basic_suiteP = options.basic_suite ? &basic_suite : nullptr;

  CommandResult result;
  result.cmd = setup.cmd;
  // memset also clears the padding and the return message. sequence_data is set afterwards, so the
  // module reads back the handle it was given.
  std::memset(&result.out, 0, sizeof result.out);
  result.out.sequence_data = setup.sequence_data;

  const char* name = command_name(setup.cmd);
  if (options.own_gl_context) {
    if (std::string error = make_host_gl_context_current(); !error.empty()) {
      context.findings.push_back("the host's own OpenGL context: " + error);
    }
  }

  // The previous context is restored afterwards, so a command sent from inside another command's
  // callback returns to the outer context.
  CommandContext* previous = CommandContext::current();
  CommandContext::set_current(&context);
  try {
    FX_OutData* out_data = faults.left_out(HostRecord::kOutData) ? nullptr : &result.out;
    result.err = module.entry_point()(
        setup.cmd, &in_data, out_data, setup.pass_params ? pointers.data() : nullptr,
        // Smart render hands its output out through checkout_output only.
        setup.output && setup.pass_params ? &context.output_record : nullptr, setup.extra);
  } catch (...) {
    result.exception_escaped = true;
    // Any escaping exception maps to error 4, so the caller sees a failed command rather than an
    // exception.
    result.err = FX_Err_OUT_OF_MEMORY;
    context.findings.push_back("an exception left EntryPointFunc");
  }
  CommandContext::set_current(previous);
  // Forcing the last byte to NUL keeps the text copy inside the array even if the module filled it
  // completely.
  result.out.return_msg[FX_MAX_RETURN_MSG - 1] = '\0';
  result.return_msg = result.out.return_msg;

  CallRecord record;
  record.function = std::string(call::kEntryPoint);
  record.thread = std::this_thread::get_id();
  record.command = setup.cmd;
  record.text = name;
  record.args = {{"cmd", setup.cmd}};
  record.result = result.err;
  if (options.record_calls) log.record(std::move(record));

  // The checks after every command.
  for (const auto& [suite, count] : context.suites) {
    if (count > 0) {
      context.findings.push_back(
          fmt::format("suite \"{}\" version {} acquired {} time(s) more than released", suite.first,
                      suite.second, count));
    }
  }
  for (const auto& [def, index] : context.checked_out) {
    context.findings.push_back(fmt::format("parameter {} checked out and not checked in", index));
  }
  {
    // effects and streams are maps shared by the whole host, so a reference made in this command
    // counts as kept only if it is still there.
    MutexLock lock(mutex);
    for (HG_EffectRefH effect : context.effects_made) {
      if (effects.count(effect)) context.findings.push_back("an effect reference was not disposed");
    }
    for (HG_StreamRefH stream : context.streams_made) {
      if (streams.count(stream)) {
        context.findings.push_back(fmt::format(
            "the stream reference of parameter {} was not disposed", streams[stream]->param_index));
      }
    }
  }
  if (options.own_gl_context && !host_gl_context_is_current()) {
    context.findings.push_back("the host's OpenGL context is not current after the command");
  }
  if (setup.output && !setup.output->padding_intact()) {
    context.findings.push_back("the output's row padding was written");
  }
  if (setup.input && !setup.input->padding_intact()) {
    context.findings.push_back("the input's row padding was written");
  }
  // Findings are gathered in the context without the lock and merged here, each prefixed with the
  // command name, for example "SMART_RENDER: the output's row padding was written".
  MutexLock lock(mutex);
  for (std::string& finding : context.findings) {
    findings.push_back(fmt::format("{}: {}", name, finding));
  }
  return result;
}

FrameResult HostState::render_frame(const World& input, World& output, int frame) {
  // A mismatch throws before any command is sent.
  if (output.width() != input.width() || output.height() != input.height() ||
      output.depth() != input.depth()) {
    throw HostError("the output world must have the input's size and depth");
  }
  FrameResult result;
  result.frame = frame;
  FrameState state;
  // The request covers the whole input: a 64 by 36 input gives the rectangle 0, 0, 64, 36.
  const FX_RenderRequest request{FX_LRect{0, 0, input.width(), input.height()}, 0, 0xF, 0, 0};
  // The bit depth handed in is the integer value of the world's Depth.
  const auto bitdepth = static_cast<int16_t>(static_cast<int>(input.depth()));

  FX_PreRenderInput pre_input{request, bitdepth, 0, 0};
  FX_PreRenderOutput& pre_output = result.pre_render_output;
  FX_PreRenderCallbacks pre_callbacks = pre_render_callbacks();
  FX_PreRenderExtra pre_extra{
      faults.left_out(HostRecord::kPreRenderInput) ? nullptr : &pre_input,
      faults.left_out(HostRecord::kPreRenderOutput) ? nullptr : &pre_output,
      faults.left_out(HostRecord::kPreRenderCallbacks) ? nullptr : &pre_callbacks};
  CommandSetup pre;
  pre.cmd = FX_Cmd_SMART_PRE_RENDER;
  pre.extra = &pre_extra;
  // Without a parameter array the pre-render also gets no output record, since run passes one only
  // together with the parameters.
  pre.pass_params = false;
  pre.input = &input;
  pre.frame = frame;
  pre.frame_state = &state;
  result.pre_render = run(pre);
  // When pre-render fails the render is not sent, so result.render keeps cmd -1 and
  // FrameResult::ok() is false.
  if (!result.pre_render.ok()) return result;

  // The pre_render_data that the module stored in the pre-render output is handed to the render.
  FX_SmartRenderInput render_input{request, bitdepth, 0, 0, pre_output.pre_render_data};
  FX_SmartRenderCallbacks render_callbacks = smart_render_callbacks();
  // The render input is always handed in; only its callbacks can be left out.
  FX_SmartRenderExtra render_extra{&render_input, faults.left_out(HostRecord::kSmartRenderCallbacks)
                                                      ? nullptr
                                                      : &render_callbacks};
  // The render copies pre, so both commands share the input, the frame and the same FrameState.
  // pass_params stays false, so the module reaches the output only through checkout_output.
  CommandSetup render = pre;
  render.cmd = FX_Cmd_SMART_RENDER;
  render.extra = &render_extra;
  render.output = &output;
  result.render = run(render);
  return result;
}

}  // namespace fxhost
