#include "fuzz/CommandInput.h"

#include <sys/sysinfo.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "effect/LoadArithmetic.h"
#include "effect/ParamIndices.h"
#include "host/CallNames.h"
#include "host/Host.h"
#include "host/HostError.h"
#include "host/WorldOps.h"
#include "sdk/FX_Interface.h"
#include "tests/support/host_fixtures/HostChecks.h"
#include "tests/support/host_fixtures/ProxyModule.h"

namespace fuzz {
namespace {

namespace call = fxhost::call;
using fxhost::CallRecord;
using fxhost::CommandResult;

constexpr int kMaxOperations = 48;
constexpr std::int64_t kMaxSteps = 2'000'000;
constexpr std::int32_t kMaxRounds = 2;
constexpr int kRenderThreads = 1;  // host threads besides the main thread

// ---- reading the input -------------------------------------------------------

class Reader {
 public:
  Reader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  bool Empty() const { return position_ >= size_; }
  std::uint8_t Byte() { return position_ < size_ ? data_[position_++] : 0; }
  double RawDouble() {
    double value = 0;
    if (size_ - position_ >= sizeof value) {
      std::memcpy(&value, data_ + position_, sizeof value);
      position_ += sizeof value;
    } else {
      position_ = size_;
    }
    return value;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t position_ = 0;
};

constexpr double kInf = std::numeric_limits<double>::infinity();
const double kValues[] = {0,
                          0.5,
                          0.999,
                          1,
                          1.5,
                          2,
                          2.9,
                          -0.5,
                          -1,
                          -1.7,
                          3,
                          15,
                          16,
                          17,
                          32,
                          33,
                          500,
                          999.9,
                          1000,
                          1000.5,
                          -1000,
                          -1001,
                          1e6,
                          1e6 + 1,
                          2147,
                          2148,
                          2147483647.0,
                          2147483648.0,
                          -2147483649.0,
                          1e300,
                          -1e300,
                          std::numeric_limits<double>::quiet_NaN(),
                          kInf,
                          -kInf,
                          -0.0,
                          std::numeric_limits<double>::denorm_min(),
                          std::numeric_limits<double>::max(),
                          -std::numeric_limits<double>::max()};

// A value from the table, or eight raw bytes.
double Value(Reader& in) {
  const std::uint8_t pick = in.Byte();
  return pick < std::size(kValues) ? kValues[pick] : in.RawDouble();
}

const int kSliders[] = {PARAM_CPU_LOAD, PARAM_GPU_LOAD, PARAM_MEMORY_GB, PARAM_LEFT,
                        PARAM_TOP,      PARAM_RIGHT,    PARAM_BOTTOM};

const FX_Err kCodes[] = {1,
                         FX_Err_OUT_OF_MEMORY,
                         FX_Err_BAD_CALLBACK_PARAM,
                         FX_Err_SUITE_REFUSED,
                         FX_Err_MISSING_SUITE,
                         1001,
                         -1,
                         INT32_MIN,
                         INT32_MAX};

const char* const kSuites[] = {kFXANSISuite,          kHGFXInterfaceSuite, kHGStreamSuite,
                               kHGDynamicStreamSuite, kFXParamUtilsSuite,  kHGEffectSuite,
                               kFXWorldSuite,         kFXIterateFloatSuite};

const FX_PixelFormat kFormats[] = {FX_PixelFormat_ARGB32, FX_PixelFormat_ARGB64,
                                   FX_PixelFormat_ARGB128, FX_PixelFormat_INVALID, 0};

// ---- the session that lives from one input to the next -----------------------

struct Session {
  std::string modulePath;
  std::optional<fxhost::Module> module;
  std::unique_ptr<fxhost::Host> host;
  bool setUp = false;
  CommandCounts counts;
};

Session& S() {
  static Session* const session = new Session;  // kept to the end of the process
  return *session;
}

// What one input has arranged so far.
struct Plan {
  std::map<int, double> loads{{PARAM_CPU_LOAD, 0}, {PARAM_GPU_LOAD, 0}, {PARAM_MEMORY_GB, 0}};
  std::map<int, double> handed;  // values the proxy hands out
  std::vector<checks::NullInjection> nulls;
  bool otherFailures = false;  // something besides host calls can fail a command
  bool setDown = false;        // an input's one global set-down was sent
  std::size_t from = 0;        // log position where the next command starts
};

[[noreturn]] void Broken(const char* promise, const CommandResult& result,
                         const std::string& detail = {}) {
  std::fprintf(stderr, "command input: %s (%s, code %d) %s\n", promise,
               fxhost::command_name(result.cmd), result.err, detail.c_str());
  for (const std::string& finding : S().host->findings()) {
    std::fprintf(stderr, "  finding: %s\n", finding.c_str());
  }
  std::abort();
}

std::uint64_t MachineBytes() {
  struct sysinfo info {};
  sysinfo(&info);
  return (static_cast<std::uint64_t>(info.totalram) + info.totalswap) * info.mem_unit;
}

// Whether a load slider at this value keeps a frame short: a busy loop of
// a few million steps, two GPU rounds, and no memory block unless one no
// machine can hold (which is refused before any allocation).
bool Small(int index, double value, bool& refusesMemory) {
  const std::int32_t truncated = TruncateToInt32(value);
  switch (index) {
    case PARAM_CPU_LOAD:
      return BusyLoopSteps(truncated) <= kMaxSteps;
    case PARAM_GPU_LOAD:
      return truncated <= kMaxRounds;
    case PARAM_MEMORY_GB: {
      const std::int64_t elements = BlockElementCount(truncated);
      refusesMemory = elements > 0;
      return elements == 0 ||
             static_cast<std::uint64_t>(elements) > MachineBytes() / kBytesPerElement;
    }
    default:
      return true;
  }
}

void HandOut(Plan& plan) {
  std::map<int, double> values = plan.handed;
  for (const auto& [index, value] : plan.loads) values[index] = value;
  proxy::OverrideValues(values);
}

void SetSlider(Plan& plan, int index, double value, bool throughHost) {
  bool refusesMemory = false;
  if (!Small(index, value, refusesMemory)) return;
  if (throughHost) {
    try {
      S().host->set_param(index, value);
    } catch (const fxhost::HostError&) {
      return;  // outside the range, or no such parameter now: the host refuses
    }
  } else {
    plan.handed[index] = value;
  }
  if (plan.loads.count(index)) plan.loads[index] = value;
  HandOut(plan);
}

bool RefusesMemory(const Plan& plan) {
  bool refuses = false;
  Small(PARAM_MEMORY_GB, plan.loads.at(PARAM_MEMORY_GB), refuses);
  return refuses;
}

// ---- the checks after each command -------------------------------------------------

// Checks one command whose calls were logged from position `from` on.
void Check(const CommandResult& result, const Plan& plan, bool exactCode, std::size_t from) {
  fxhost::Host& host = *S().host;
  const std::vector<CallRecord> records = host.log().records();
  const checks::CommandRecords command{records, result.cmd, from};
  if (result.exception_escaped) Broken("an exception left the entry point", result);
  const std::vector<std::string> unexplained =
      checks::UnexplainedFindings(host.findings(), records);
  if (!unexplained.empty()) Broken("the host found a fault", result, unexplained.front());
  const std::vector<std::string> after = checks::CallsAfterFirstError(command, plan.nulls);
  if (!after.empty()) Broken("work asked of the host after a failure", result, after.front());
  const bool failed = checks::AnyCountedFailure(command, plan.nulls);
  if (failed && result.err == FX_Err_NONE) Broken("a failing host call was lost", result);
  if (exactCode && !plan.otherFailures) {
    const FX_Err expected = checks::FirstErrorCode(command, plan.nulls);
    if (result.err != expected) {
      Broken("not the first error's code", result, "expected " + std::to_string(expected));
    }
  }
  ++S().counts.commands;
}

// The next command's calls start here.
void Done(Plan& plan) {
  S().host->clear_findings();
  plan.from = S().host->log().size();
}

void Check(const CommandResult& result, Plan& plan, bool exactCode) {
  Check(result, plan, exactCode, plan.from);
  Done(plan);
}

// Runs fn on the main thread (0) or a render thread.
template <typename Fn>
auto OnThread(int thread, Fn fn) {
  return thread == 0 ? fn() : S().host->on_thread(thread - 1, fn);
}

void Frame(Reader& in, Plan& plan) {
  const int width = in.Byte() % 16 + 1;
  const int height = in.Byte() % 16 + 1;
  const std::uint8_t shape = in.Byte();
  const fxhost::Depth depths[] = {fxhost::Depth::k8, fxhost::Depth::k16, fxhost::Depth::k32};
  const fxhost::Depth depth = depths[shape % 3];
  const int padding = (shape / 3) % 4;
  const int thread = (shape / 12) % (kRenderThreads + 1);
  const int frame = in.Byte();
  const fxhost::World input = fxhost::make_test_pattern(width, height, depth, padding);
  fxhost::World output(width, height, depth, padding);
  const fxhost::FrameResult result =
      OnThread(thread, [&] { return S().host->render_frame(input, output, frame); });
  Check(result.pre_render, plan, true, plan.from);
  if (result.render.cmd >= 0) {
    // After a set-down, a thread's frame has no common context to share
    // and fails with 4 where its calls would say 0.
    Check(result.render, plan, !RefusesMemory(plan) && S().setUp, plan.from);
    // What the render's calls say: past its suite handler, which needs the
    // basic suite, it checks in all 13 parameters on every path; given
    // both worlds it has the host copy the input, and then the output
    // holds the input whatever else the render did.
    const std::vector<CallRecord> records = S().host->log().records();
    std::map<std::string, int, std::less<>> seen;
    std::size_t checkins = 0;
    bool worldLeftNull = false;
    bool copyAsked = false;
    bool copied = false;
    for (std::size_t i = 0; i < records.size(); ++i) {
      const CallRecord& record = records[i];
      const int nth = ++seen[record.function];
      if (i < plan.from || record.command != FX_Cmd_SMART_RENDER) continue;
      checkins += record.function == call::kCheckinParam;
      if (record.function == call::kCheckoutLayerPixels ||
          record.function == call::kCheckoutOutput) {
        for (const checks::NullInjection& null : plan.nulls) {
          worldLeftNull |= null.function == record.function && null.nth == nth;
        }
      }
      if (record.function == call::kCopy) {
        copyAsked = true;
        copied = record.result == FX_Err_NONE;
      }
    }
    if (S().host->options().basic_suite && checkins != PARAM_COUNT) {
      Broken("a parameter was not checked in", result.render);
    }
    if (result.render.ok() && !worldLeftNull && !copyAsked) {
      Broken("a render without its copy", result.render);
    }
    if (copied && !fxhost::same_pixels(output, input)) {
      Broken("the output is not the input", result.render);
    }
  }
  Done(plan);
}

// Sends a selector without the records a handled command reads: nothing
// may happen but a refusal.
void BareSelector(Reader& in, Plan& plan) {
  const auto selector = static_cast<FX_Cmd>(static_cast<std::int8_t>(in.Byte()));
  switch (selector) {
    case FX_Cmd_ABOUT:
    case FX_Cmd_GLOBAL_SETUP:
    case FX_Cmd_GLOBAL_SETDOWN:
    case FX_Cmd_PARAMS_SETUP:
    case FX_Cmd_UPDATE_PARAMS_UI:
      return;  // these have operations of their own
    default:
      break;
  }
  const CommandResult result = S().host->run_command(selector);
  const bool needsRecords = selector == FX_Cmd_USER_CHANGED_PARAM ||
                            selector == FX_Cmd_SMART_PRE_RENDER || selector == FX_Cmd_SMART_RENDER;
  const FX_Err expected = needsRecords ? FX_Err_BAD_CALLBACK_PARAM : FX_Err_NONE;
  if (result.err != expected) {
    Broken("a bare selector", result, "expected " + std::to_string(expected));
  }
  Check(result, plan, false);
}

void Operation(Reader& in, Plan& plan) {
  fxhost::Host& host = *S().host;
  const std::uint8_t op = in.Byte() % 16;
  switch (op) {
    case 0:
    case 1: {
      const int index = kSliders[in.Byte() % std::size(kSliders)];
      SetSlider(plan, index, Value(in), op == 0);
      break;
    }
    case 2:
    case 3:
    case 4: {
      const auto& functions = checks::AllHostFunctions();
      const std::string_view function = functions[in.Byte() % functions.size()];
      // The call so many calls of the function from now.
      const int nth = host.faults().calls(function) + in.Byte() % 8 + 1;
      const FX_Err code = kCodes[in.Byte() % std::size(kCodes)];
      if (op == 2) host.faults().fail_call(function, nth, code);
      if (op == 3) host.faults().fail_from(function, nth, code);
      if (op == 4) {
        host.faults().null_result(function, nth);
        plan.nulls.push_back({std::string(function), nth});
      }
      break;
    }
    case 5:
      host.faults().refuse_suite(kSuites[in.Byte() % std::size(kSuites)],
                                 kCodes[in.Byte() % std::size(kCodes)]);
      break;
    case 6: {
      const std::uint8_t which = in.Byte();
      fxhost::HostOptions& options = host.options();
      switch (which % 5) {
        case 0:
          options.basic_suite = !options.basic_suite;
          plan.otherFailures = true;
          break;
        case 1:
          options.appl_id = which & 0x80 ? FX_FOURCC_BE('E', 'd', 'H', 's') : 0x12345678;
          break;
        case 2:
          options.abort_code = kCodes[(which / 5) % std::size(kCodes)];
          break;
        case 3:
          options.pixel_format_override = kFormats[(which / 5) % std::size(kFormats)];
          plan.otherFailures = true;
          break;
        case 4:
          options.own_gl_context = !options.own_gl_context;
          break;
      }
      break;
    }
    case 7:
      Check(host.about(), plan, true);
      break;
    case 8: {
      const CommandResult result = host.params_setup();
      // The parameters are new: back to what the plan hands out.
      Check(result, plan, true);
      HandOut(plan);
      break;
    }
    case 9:
      // A host whose parameter set-up failed does not hand the effect a
      // parameter array shorter than the count it declared.
      if (host.params().size() != PARAM_COUNT) break;
      Check(host.update_params_ui(), plan, true);
      break;
    case 10: {
      if (host.params().size() != PARAM_COUNT) break;
      const std::uint8_t which = in.Byte();
      const CommandResult result =
          which & 1 ? host.user_changed_param(static_cast<std::int8_t>(which) >> 1)
                    : host.user_changed_param(PARAM_MEMORY_LEAK);
      Check(result, plan, !RefusesMemory(plan));
      break;
    }
    case 11: {
      const CommandResult result = host.global_setup();
      Check(result, plan, true);
      S().setUp = result.ok() || S().setUp;
      break;
    }
    case 12: {
      if (plan.setDown) break;
      plan.setDown = true;
      const FX_Handle handle = in.Byte() & 1 ? host.new_handle(16) : nullptr;
      Check(host.global_setdown(handle), plan, true);
      S().setUp = false;
      break;
    }
    case 13:
      Frame(in, plan);
      break;
    case 14:
      BareSelector(in, plan);
      break;
    case 15:
      host.faults().reset();
      host.log().clear();
      plan.nulls.clear();
      plan.from = 0;
      plan.otherFailures = false;
      host.options() = fxhost::HostOptions{};
      break;
  }
  ++S().counts.operations;
}

// Back to a host that is set up, with its parameters declared, no fault
// planned and default options.
void StartInput(Plan& plan) {
  Session& s = S();
  if (!s.host) {
    if (!s.module) s.module = fxhost::Module::load(s.modulePath);
    s.host = std::make_unique<fxhost::Host>(proxy::Make(s.module->entry_point(), s.module->path()));
  }
  fxhost::Host& host = *s.host;
  host.faults().reset();
  host.options() = fxhost::HostOptions{};
  proxy::Reset();
  HandOut(plan);
  if (!s.setUp) {
    if (!host.global_setup().ok()) std::abort();
    s.setUp = true;
  }
  if (!host.params_setup().ok() || !host.update_params_ui().ok()) std::abort();
  // The fault plan counts calls from here, as the log does.
  host.faults().reset();
  host.log().clear();
  host.clear_findings();
}

}  // namespace

void SetModulePath(std::string path) {
  S().modulePath = std::move(path);
  // Loaded now, so that a fuzzer counts the module's coverage from the
  // start.
  S().module = fxhost::Module::load(S().modulePath);
}

void RunCommandInput(const std::uint8_t* data, std::size_t size) {
  Plan plan;
  StartInput(plan);
  Reader in(data, size);
  for (int i = 0; i < kMaxOperations && !in.Empty(); ++i) {
    Operation(in, plan);
  }
}

CommandCounts Counts() { return S().counts; }

}  // namespace fuzz
