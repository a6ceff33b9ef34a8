// fxhost render: renders frames through the module and reports each one.
#include <fmt/format.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <new>
#include <optional>

#include "host/HostError.h"
#include "host/PngFile.h"
#include "host/WorldOps.h"
#include "host/cli/CliSupport.h"
#include "host/cli/Commands.h"
#include "host/cli/ExitCodes.h"
#include "host/cli/FileChecks.h"
#include "host/cli/Interrupt.h"
#include "host/cli/RenderOptions.h"
#include "host/cli/RenderReport.h"

namespace fxcli {
namespace {

constexpr const char* kFrameTimesHelp =
    "Times: a frame's line gives the wall-clock time of its pre-render and render\n"
    "calls, until the module returns; GPU work the module queued may still run\n"
    "then. The summary's time runs from the first frame to the end of global\n"
    "set-down, which waits for that work, so it includes it. Ctrl-C starts no\n"
    "further frame: the summary covers the frames done, the output is not\n"
    "written and the exit code is 130.";

struct RenderArgs {
  std::string module;
  int frames = 24;
  std::string size = "1280x720";
  int depth = 8;
  int threads = 1;
  std::vector<std::string> settings;
  std::vector<std::string> clicks;
  std::string input;
  std::string output;
  bool size_given = false;
};

// The message for a name no parameter has: the nearest name, if one is
// near, and the names that take a value.
std::string unknown_parameter(const fxhost::Host& host, const std::string& name) {
  std::string names;
  std::string nearest;
  size_t nearest_distance = std::max<size_t>(2, name.size() / 3) + 1;
  for (const fxhost::HostParam& param : host.params()) {
    if (!param.is_slider()) continue;
    names += fmt::format("{}\"{}\"", names.empty() ? "" : ", ", param.name);
    const size_t distance = edit_distance(name, param.name);
    if (distance < nearest_distance) {
      nearest_distance = distance;
      nearest = param.name;
    }
  }
  std::string text = fmt::format("unknown parameter \"{}\"", name);
  if (!nearest.empty()) text += fmt::format("; did you mean \"{}\"?", nearest);
  if (!names.empty()) text += fmt::format(" The parameters that take a value: {}", names);
  return text;
}

// Sets the --set values. A button's name gets a pointer to --click.
// Returns kExitOk, or kExitUsage (reported) for a value the host refuses.
int apply_settings(fxhost::Host& host, const std::vector<std::string>& settings) {
  for (const std::string& text : settings) {
    const auto [name, value] = *parse_setting(text);  // checked when parsed
    for (const fxhost::HostParam& param : host.params()) {
      if (param.is_button() && (param.name == name || param.button_text == name)) {
        fmt::print(stderr,
                   "error: \"{}\" is a button and holds no value: click it with --click \"{}\"\n",
                   name, name);
        return kExitUsage;
      }
    }
    if (host.find_param(name) < 0) {
      fmt::print(stderr, "error: --set \"{}\": {}\n", text, unknown_parameter(host, name));
      return kExitUsage;
    }
    try {
      host.set_param(name, value);
    } catch (const fxhost::HostError& e) {
      fmt::print(stderr, "error: --set \"{}\": {}\n", text, e.what());
      return kExitUsage;
    }
  }
  return kExitOk;
}

// Refuses frames that cannot all fit in this machine's memory at once (the
// input, each thread's output and the kept last output), before making any.
bool frames_fit_in_memory(int width, int height, const RenderArgs& args, int padding) {
  const uint64_t frame =
      static_cast<uint64_t>(width + padding) * static_cast<uint64_t>(height) *
      static_cast<uint64_t>(fxhost::bytes_per_pixel(static_cast<fxhost::Depth>(args.depth)));
  const uint64_t copies = 1 + static_cast<uint64_t>(args.threads) + (args.output.empty() ? 0 : 1);
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long page_size = sysconf(_SC_PAGESIZE);
  if (pages <= 0 || page_size <= 0) return true;
  const uint64_t memory = static_cast<uint64_t>(pages) * static_cast<uint64_t>(page_size);
  if (frame * copies <= memory) return true;
  constexpr double kGiB = 1024.0 * 1024.0 * 1024.0;
  fmt::print(stderr,
             "error: a {}x{} frame at {} bits takes {:.1f} GiB; the input and the outputs of this "
             "render take {:.1f} GiB, more than this machine's {:.1f} GiB of memory\n",
             width, height, args.depth, static_cast<double>(frame) / kGiB,
             static_cast<double>(frame * copies) / kGiB, static_cast<double>(memory) / kGiB);
  return false;
}

// Thrown by the input's size check, reported already, with the exit code.
struct InputRefused {
  int code;
};

// The input: the PNG file, or the generated pattern. Reports and returns
// null when it cannot be made; `code` says why. A file's size, as its
// header gives it, is checked against --size and its limits and against the
// machine's memory before its pixels are read.
std::optional<fxhost::World> make_input(const RenderArgs& args, int padding, int& code) {
  const auto depth = static_cast<fxhost::Depth>(args.depth);
  code = kExitFailed;
  try {
    if (args.input.empty()) {
      const auto size = *parse_size(args.size);  // checked when parsed
      if (!frames_fit_in_memory(size.first, size.second, args, padding)) return std::nullopt;
      return fxhost::make_test_pattern(size.first, size.second, depth, padding);
    }
    const auto check_size = [&args, padding](uint32_t width, uint32_t height) {
      if (width > static_cast<uint32_t>(kMaxSide) || height > static_cast<uint32_t>(kMaxSide)) {
        fmt::print(stderr,
                   "error: --input {} is {}x{} pixels, larger than fxhost renders: at most {} "
                   "pixels a side, as --size allows\n",
                   args.input, width, height, kMaxSide);
        throw InputRefused{kExitFailed};
      }
      const std::pair<int, int> size{static_cast<int>(width), static_cast<int>(height)};
      if (args.size_given && parse_size(args.size) != size) {
        fmt::print(stderr,
                   "error: --size {} differs from the size of {} ({}x{}): leave --size out to "
                   "render at the file's size\n",
                   args.size, args.input, width, height);
        throw InputRefused{kExitUsage};
      }
      if (!frames_fit_in_memory(size.first, size.second, args, padding)) {
        throw InputRefused{kExitFailed};
      }
    };
    return fxhost::read_png(args.input, depth, padding, check_size);
  } catch (const InputRefused& refused) {
    code = refused.code;
  } catch (const fxhost::HostError& e) {
    fmt::print(stderr, "error: {}\n", e.what());
  } catch (const std::bad_alloc&) {
    fmt::print(stderr, "error: out of memory for a {} input frame at {} bits\n",
               args.input.empty() ? args.size : args.input, args.depth);
  }
  return std::nullopt;
}

// Sends the clicks. Returns kExitOk, kExitUsage for an unknown button or
// kExitFailed when the module returned an error (both reported).
int click_buttons(fxhost::Host& host, const std::vector<std::string>& buttons) {
  for (const std::string& button : buttons) {
    try {
      const fxhost::CommandResult result = host.click(button);
      if (!result.ok()) {
        report_failure(result, fmt::format("the click on \"{}\"", button));
        return kExitFailed;
      }
    } catch (const fxhost::HostError& e) {
      fmt::print(stderr, "error: --click: {}\n", e.what());
      return kExitUsage;
    }
  }
  return kExitOk;
}

// Everything before the frames: the settings, the input, the UI update and
// the clicks. Returns kExitOk with the input, or the code (reported).
int prepare(fxhost::Host& host, const RenderArgs& args, std::optional<fxhost::World>& input) {
  if (int code = apply_settings(host, args.settings); code != kExitOk) return code;
  int code = kExitOk;
  input = make_input(args, host.options().row_padding_pixels, code);
  if (!input) return code;
  if (!update_ui_if_asked(host)) return kExitFailed;
  return click_buttons(host, args.clicks);
}

// Renders the frames and ends the session. The time runs until global
// set-down has returned: the module's frames may return while the GPU work
// they queued still runs, and set-down, which releases the contexts, waits
// for it.
int render_and_finish(fxhost::Host& host, const RenderArgs& args, const fxhost::World& input) {
  using Clock = std::chrono::steady_clock;
  RenderReport report(args.frames, !args.output.empty());
  fxhost::RenderJob job;
  job.input = &input;
  job.frames = args.frames;
  job.threads = args.threads;
  job.on_frame = [&report](const fxhost::FrameReport& frame) { report.on_frame(frame); };
  job.stop_requested = [] { return InterruptScope::requested(); };
  const auto start = Clock::now();
  fxhost::RenderSummary summary;
  try {
    summary = fxhost::render_frames(host, job);
  } catch (const std::bad_alloc&) {
    fmt::print(stderr, "\nerror: out of memory for the output frames\n");
    return finish_session(host, kExitFailed);
  } catch (const fxhost::HostError& e) {
    fmt::print(stderr, "\nerror: {}\n", e.what());
    return finish_session(host, kExitFailed);
  }
  const fxhost::CommandResult setdown = host.global_setdown();
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  const bool interrupted = InterruptScope::requested();
  report.print_summary(summary, seconds, interrupted);

  int code = kExitOk;
  if (!summary.ok) {
    const fxhost::FrameResult& failure = summary.first_failure;
    report_failure(failure.failed_or_last(), fmt::format("frame {}", failure.frame));
    code = kExitFailed;
  }
  if (!setdown.ok()) {
    report_failure(setdown);
    code = kExitFailed;
  }
  if (!args.output.empty() && args.frames > 0) {
    const auto& last = report.last_output();
    if (!summary.ok || interrupted || !last) {
      fmt::print(stderr, "{} is not written\n", args.output);
    } else {
      try {
        const WriteInterruptScope write_interrupt;
        fxhost::write_png(*last, args.output);
      } catch (const fxhost::HostError& e) {
        fmt::print(stderr, "error: {}\n", e.what());
        code = kExitFailed;
      }
    }
  }
  if (summary.ok && !summary.all_equal) {
    fmt::print(stderr, "error: an output differs from its input\n");
    code = kExitFailed;
  }
  if (report_findings(host.findings())) code = kExitFailed;
  // A Ctrl-C after the last frame (the output, if asked, was written whole).
  if (interrupted || InterruptScope::requested()) {
    fmt::print(stderr, "interrupted (Ctrl-C)\n");
    code = kExitInterrupted;
  }
  return code;
}

int run_render(const RenderArgs& args) {
  // The files first: a render must not be lost to a path that cannot work.
  if (!args.input.empty() && !input_readable(args.input)) return kExitFailed;
  if (!args.output.empty()) {
    if (const int code = output_writable(args.output); code != kExitOk) return code;
  }
  if (args.frames == 0 && !args.output.empty()) {
    fmt::print(stderr, "warning: --frames 0 renders no frame: {} is not written\n", args.output);
  }
  const InterruptScope interrupt;
  auto host = start_session(args.module);
  if (!host) return kExitFailed;
  std::optional<fxhost::World> input;
  const int code = prepare(*host, args, input);
  // A usage error needs no verdict on the module.
  if (code == kExitUsage) return code;
  if (code != kExitOk) return finish_session(*host, code);
  return render_and_finish(*host, args, *input);
}

CLI::Validator size_validator() {
  return CLI::Validator(
      [](std::string& text) -> std::string {
        if (parse_size(text)) return {};
        return fmt::format("{} is not WIDTHxHEIGHT with each side 1 to {}", text, kMaxSide);
      },
      fmt::format("WIDTHxHEIGHT, each 1 to {}", kMaxSide));
}

CLI::Validator file_name_validator() {
  return CLI::Validator(
      [](std::string& text) -> std::string { return text.empty() ? "an empty file name" : ""; },
      "FILE");
}

CLI::Validator setting_validator() {
  return CLI::Validator(
      [](std::string& text) -> std::string {
        if (parse_setting(text)) return {};
        return fmt::format("\"{}\" is not NAME=NUMBER", text);
      },
      "NAME=NUMBER");
}

}  // namespace

Runner add_render_command(CLI::App& app) {
  CLI::App* command = app.add_subcommand("render", "Render frames through the module");
  auto args = std::make_shared<RenderArgs>();
  add_module_option(*command, args->module);
  command->add_option("--frames", args->frames, "Number of frames")
      ->check(CLI::Range(0, kMaxFrames))
      ->capture_default_str();
  CLI::Option* size = command->add_option("--size", args->size, "Frame size")
                          ->check(size_validator())
                          ->capture_default_str();
  command->add_option("--depth", args->depth, "Bits per channel")
      ->check(CLI::IsMember({8, 16, 32}))
      ->capture_default_str();
  command->add_option("--threads", args->threads, "Render threads")
      ->check(CLI::Range(1, kMaxThreads))
      ->capture_default_str();
  command
      ->add_option("--set", args->settings,
                   "Set a float slider before rendering (repeatable); `fxhost params` lists "
                   "their names and valid ranges")
      ->check(setting_validator());
  command->add_option("--click", args->clicks,
                      "Click a button by name before rendering (repeatable)");
  command
      ->add_option("--input", args->input,
                   "Input PNG file, any colour type and bit depth, its samples taken as stored "
                   "(no gamma conversion) at --depth (default: a generated pattern)")
      ->check(file_name_validator());
  command
      ->add_option("--output", args->output,
                   "Write the last frame's output as a PNG file: 8 bits per channel at "
                   "--depth 8, 16 bits at --depth 16 and 32; tried before the first frame")
      ->check(file_name_validator());
  command->footer(std::string(kFrameTimesHelp) + "\n\n" + kExitCodesHelp);
  return [args, size]() -> int {
    args->size_given = size->count() > 0;
    return run_render(*args);
  };
}

}  // namespace fxcli
