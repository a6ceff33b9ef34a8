// fxhost render: renders frames through the module and reports each one.
#include <fmt/format.h>
#include <unistd.h>

#include <cstdio>
#include <mutex>
#include <optional>

#include "CliSupport.h"
#include "Commands.h"
#include "HostError.h"
#include "PngFile.h"
#include "ProcessInfo.h"
#include "RenderOptions.h"
#include "RenderRun.h"
#include "WorldOps.h"

namespace fxcli {
namespace {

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

// The input: the PNG file, or the generated pattern.
std::optional<fxhost::World> make_input(const RenderArgs& args, int padding) {
  const auto depth = static_cast<fxhost::Depth>(args.depth);
  if (!args.input.empty()) {
    fxhost::World world = fxhost::read_png(args.input, depth, padding);
    if (args.size_given) {
      const auto size = parse_size(args.size);
      if (size && (size->first != world.width() || size->second != world.height())) {
        throw fxhost::HostError(fmt::format("--size {} differs from the size of {} ({}x{})",
                                            args.size, args.input, world.width(), world.height()));
      }
    }
    return world;
  }
  const auto size = parse_size(args.size);
  return fxhost::make_test_pattern(size->first, size->second, depth, padding);
}

int run_render(const RenderArgs& args) {
  if (!parse_size(args.size)) {
    fmt::print(stderr, "error: --size must be WIDTHxHEIGHT, e.g. 1280x720\n");
    return 2;
  }
  std::vector<std::pair<std::string, double>> settings;
  for (const std::string& text : args.settings) {
    const auto setting = parse_setting(text);
    if (!setting) {
      fmt::print(stderr, "error: --set \"{}\" is not NAME=NUMBER\n", text);
      return 2;
    }
    settings.push_back(*setting);
  }
  auto host = start_session(args.module);
  if (!host) return 1;
  std::optional<fxhost::World> input;
  try {
    for (const auto& [name, value] : settings) host->set_param(name, value);
    input = make_input(args, host->options().row_padding_pixels);
  } catch (const fxhost::HostError& e) {
    fmt::print(stderr, "error: {}\n", e.what());
    return 2;
  }
  if (!update_ui_if_asked(*host)) return 1;
  for (const std::string& button : args.clicks) {
    try {
      const fxhost::CommandResult result = host->click(button);
      if (!result.ok()) {
        report_failure(result);
        return 1;
      }
    } catch (const fxhost::HostError& e) {
      fmt::print(stderr, "error: {}\n", e.what());
      return 2;
    }
  }

  const bool progress = isatty(fileno(stdout)) != 0;
  std::optional<fxhost::World> last_output;
  int last_frame = -1, finished = 0;
  fxhost::RenderJob job;
  job.input = &*input;
  job.frames = args.frames;
  job.threads = args.threads;
  job.on_frame = [&](const fxhost::FrameReport& report) {
    ++finished;
    if (progress) fmt::print("\r\033[K");
    fmt::print(
        "frame {:>4}  thread {:>2}  {:>9.1f} ms  {}{}{}\n", report.frame, report.thread,
        report.seconds * 1000.0,
        report.result.ok() ? "" : fmt::format("error {}  ", report.result.failed_or_last().err),
        report.output_equals_input ? "output equals input" : "output differs from input",
        report.padding_intact ? "" : "  (row padding written)");
    if (progress) fmt::print("rendering: {}/{} frames", finished, args.frames);
    std::fflush(stdout);
    if (!args.output.empty() && report.frame > last_frame) {
      last_frame = report.frame;
      last_output = *report.output;
    }
  };
  const fxhost::RenderSummary summary = fxhost::render_frames(*host, job);
  if (progress) fmt::print("\r\033[K");
  fmt::print("frames: {}\n", summary.frames_rendered);
  fmt::print("time: {:.3f} s\n", summary.seconds);
  fmt::print("peak resident memory: {:.1f} MiB\n",
             static_cast<double>(fxhost::peak_resident_bytes()) / (1024.0 * 1024.0));
  fmt::print("every output equals its input: {}\n", summary.all_equal ? "yes" : "no");
  if (!summary.ok) {
    report_failure(summary.first_failure.failed_or_last());
    return 1;
  }
  if (last_output) {
    try {
      fxhost::write_png(*last_output, args.output);
    } catch (const fxhost::HostError& e) {
      fmt::print(stderr, "error: {}\n", e.what());
      return 1;
    }
  }
  const fxhost::CommandResult setdown = host->global_setdown();
  if (!setdown.ok()) {
    report_failure(setdown);
    return 1;
  }
  return 0;
}

}  // namespace

Runner add_render_command(CLI::App& app) {
  CLI::App* command = app.add_subcommand("render", "Render frames through the module");
  auto args = std::make_shared<RenderArgs>();
  add_module_option(*command, args->module);
  command->add_option("--frames", args->frames, "Number of frames")
      ->check(CLI::NonNegativeNumber)
      ->capture_default_str();
  CLI::Option* size =
      command->add_option("--size", args->size, "Frame size WIDTHxHEIGHT")->capture_default_str();
  command->add_option("--depth", args->depth, "Bits per channel")
      ->check(CLI::IsMember({8, 16, 32}))
      ->capture_default_str();
  command->add_option("--threads", args->threads, "Render threads")
      ->check(CLI::Range(1, 64))
      ->capture_default_str();
  command->add_option("--set", args->settings, "Set a parameter: \"NAME=VALUE\" (repeatable)");
  command->add_option("--click", args->clicks, "Click a button by name before rendering");
  command->add_option("--input", args->input, "Input PNG file (default: a generated pattern)");
  command->add_option("--output", args->output, "Write the last frame's output as PNG");
  return [args, size]() -> int {
    args->size_given = size->count() > 0;
    return run_render(*args);
  };
}

}  // namespace fxcli
