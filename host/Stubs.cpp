// Placeholder bodies so the interface builds; replaced file by file.
#include "CallLog.h"
#include "FaultPlan.h"
#include "Host.h"
#include "HostError.h"
#include "ModuleFile.h"
#include "PngFile.h"
#include "ProcessInfo.h"
#include "Registration.h"
#include "RenderRun.h"
#include "WorldOps.h"

namespace fxhost {
namespace {
[[noreturn]] void todo() { throw HostError("not implemented yet"); }
}  // namespace

// Returns no registration and the message "not implemented", so the result converts to false.
RegistrationParse parse_registration(std::span<const uint8_t>) { return {{}, "not implemented"}; }
std::string version_text(uint32_t) { return {}; }
// Both lookups return an empty first member with the error text "x".
ByteSpanResult find_elf_section(std::span<const uint8_t>, const std::string&) { return {{}, "x"}; }
ByteSpanResult find_resource_entry(std::span<const uint8_t>, const char (&)[5], uint32_t) {
  return {{}, "x"};
}
std::vector<uint8_t> read_file_bytes(const std::string&) { todo(); }
std::vector<uint8_t> read_registration_bytes(const std::string&) { todo(); }

// Loading a module by path throws; in_process instead wraps an entry point already linked into
// this process, setting only the entry and the path.
Module Module::load(const std::string&) { todo(); }
Module Module::in_process(FX_EntryPointFunc entry, std::string path) {
  Module m;
  m.entry_ = entry;
  m.path_ = std::move(path);
  return m;
}
// Moves and destruction are the compiler's member-wise defaults.
Module::Module(Module&&) noexcept = default;
Module& Module::operator=(Module&&) noexcept = default;
Module::~Module() = default;

// Halves Depth's integer value: a value of 16 gives 8.
int bytes_per_pixel(Depth depth) { return static_cast<int>(depth) / 2; }
Depth depth_of(const FX_EffectWorld&) { return Depth::k8; }
// Only 8, 16 and 32 bits are accepted.
bool is_valid_depth(int bits) { return bits == 8 || bits == 16 || bits == 32; }
World::World(int, int, Depth depth, int padding) : depth_(depth), padding_pixels_(padding) {}
World::World(const World& other) : depth_(other.depth_), padding_pixels_(other.padding_pixels_) {}
World& World::operator=(const World&) { return *this; }
Argb World::get(int, int) const { return {}; }
void World::set(int, int, const Argb&) {}
FX_Pixel8& World::pixel8(int, int) { todo(); }
FX_Pixel16& World::pixel16(int, int) { todo(); }
FX_PixelFloat& World::pixel_float(int, int) { todo(); }
// padding_intact reports true whatever the world holds, and attach does nothing.
bool World::padding_intact() const { return true; }
void World::attach() {}

// is_valid_world and same_pixels answer false; fill_world and copy_world return 0 without touching
// any pixel.
bool is_valid_world(const FX_EffectWorld*) { return false; }
FX_Err fill_world(FX_EffectWorld*, const FX_Pixel8*, const FX_LRect*) { return 0; }
FX_Err copy_world(const FX_EffectWorld*, FX_EffectWorld*, const FX_LRect*, const FX_LRect*) {
  return 0;
}
bool same_pixels(const FX_EffectWorld&, const FX_EffectWorld&) { return false; }
// The pattern is a plain World built from the given size, depth and padding.
World make_test_pattern(int w, int h, Depth d, int p) { return World(w, h, d, p); }
// Each channel conversion returns 0 whatever its input.
uint16_t channel8_to16(uint8_t) { return 0; }
uint8_t channel16_to8(uint16_t) { return 0; }
float channel8_to_float(uint8_t) { return 0; }
uint8_t channel_float_to8(float) { return 0; }
World read_png(const std::string&, Depth, int) { todo(); }
void write_png(const World&, const std::string&) { todo(); }

// The call log keeps nothing: record and clear do nothing, and each query answers empty or zero.
std::optional<int64_t> CallRecord::arg(std::string_view) const { return {}; }
void CallLog::record(CallRecord) {}
std::vector<CallRecord> CallLog::records() const { return {}; }
std::vector<CallRecord> CallLog::records_of(std::string_view) const { return {}; }
std::vector<CallRecord> CallLog::records_of(std::initializer_list<std::string_view>) const {
  return {};
}
size_t CallLog::count(std::string_view) const { return 0; }
size_t CallLog::size() const { return 0; }
void CallLog::clear() {}

// The fault plan stores no faults, so on_call and suite_refusal give an empty optional and calls
// gives 0.
void FaultPlan::fail_call(std::string_view, int, FX_Err) {}
void FaultPlan::fail_from(std::string_view, int, FX_Err) {}
void FaultPlan::null_result(std::string_view, int) {}
void FaultPlan::refuse_suite(std::string_view, FX_Err) {}
void FaultPlan::reset() {}
std::optional<FaultAction> FaultPlan::on_call(std::string_view) { return {}; }
std::optional<FX_Err> FaultPlan::suite_refusal(std::string_view) const { return {}; }
int FaultPlan::calls(std::string_view) const { return 0; }

// Both names come back empty.
std::string param_type_name(int32_t) { return {}; }
const char* command_name(FX_Cmd) { return ""; }

class HostState {};
// Module::load throws before the delegated constructor is entered, so opening by path fails there;
// the Module constructor throws too.
Host::Host(const std::string& path, HostOptions options) : Host(Module::load(path), options) {}
Host::Host(Module, HostOptions) { todo(); }
Host::~Host() = default;
const Module& Host::module() const { todo(); }
HostOptions& Host::options() { todo(); }
CallLog& Host::log() { todo(); }
FaultPlan& Host::faults() { todo(); }
CommandResult Host::global_setup() { todo(); }
CommandResult Host::params_setup() { todo(); }
CommandResult Host::update_params_ui() { todo(); }
CommandResult Host::about() { todo(); }
CommandResult Host::click(std::string_view) { todo(); }
CommandResult Host::user_changed_param(int32_t) { todo(); }
CommandResult Host::global_setdown(FX_Handle) { todo(); }
FrameResult Host::render_frame(const World&, World&, int) { todo(); }
CommandResult Host::run_command(FX_Cmd, void*, World*) { todo(); }
HostThread& Host::thread(int) { todo(); }
std::vector<HostParam> Host::params() const { todo(); }
const HostParam& Host::param(int) const { todo(); }
int Host::find_param(std::string_view) const { todo(); }
void Host::set_param(std::string_view, double) { todo(); }
void Host::set_param(int, double) { todo(); }
const FX_OutData& Host::setup_out() const { todo(); }
FX_Handle Host::new_handle(size_t) { todo(); }
bool Host::handle_alive(FX_Handle) const { todo(); }
std::vector<std::string> Host::findings() const { todo(); }
void Host::clear_findings() { todo(); }
int Host::live_effect_refs() const { todo(); }
int Host::live_stream_refs() const { todo(); }

// post throws, and id returns a default std::thread::id, which names no thread.
struct HostThread::Impl {};
HostThread::HostThread() = default;
HostThread::~HostThread() = default;
std::future<void> HostThread::post(std::function<void()>) { todo(); }
std::thread::id HostThread::id() const { return {}; }

// render_frames throws; peak_resident_bytes returns 0, which the header calls unknown, and
// executable_path returns an empty string.
RenderSummary render_frames(Host&, const RenderJob&) { todo(); }
uint64_t peak_resident_bytes() { return 0; }
std::string executable_path() { return {}; }
}  // namespace fxhost
