// The basic suite and every suite it hands out.
#include <fmt/format.h>

#include <cstdarg>
#include <cstring>

#include "host/TextCallbacks.h"
#include "host/WorldOps.h"
#include "host/internal/HostState.h"

namespace fxhost {
namespace {

// ---- slots the host does not fill ------------------------------------------

FX_Err unused_slot() {
  // With no current host there is nothing to log to, so the slot is refused before any Call is
  // made. When a host is current, each call is logged under kUnusedSlot and still answers
  // FX_Err_BAD_CALLBACK_PARAM.
  HostState* host = HostState::current();
  if (host == nullptr) return FX_Err_BAD_CALLBACK_PARAM;
  Call call(*host, call::kUnusedSlot);
  return call.finish(FX_Err_BAD_CALLBACK_PARAM);
}

// ---- FX ANSI Suite 1 -------------------------------------------------------

int32_t suite_sprintf(char* buffer, const char* format, ...) {
  va_list args;
  va_start(args, format);
  // The variadic arguments are handed on as a va_list. va_end runs only after the shared helper
  // has consumed them.
  const int32_t written = bounded_vsprintf(call::kSuiteSprintf, buffer, format, args);
  va_end(args);
  return written;
}

char* suite_strcpy(char* dest, const char* src) {
  return logged_strcpy(call::kSuiteStrcpy, dest, src);
}

// ---- effect and stream references -------------------------------------------

FX_Err get_new_effect_for_effect(HG_PluginID plugin_id, FX_ProgPtr ref, HG_EffectRefH* effect) {
  HostState* host = HostState::current();
  if (host == nullptr) return FX_Err_BAD_CALLBACK_PARAM;
  Call call(*host, call::kGetNewEffectForEffect, {}, {{"plugin_id", plugin_id}});
  // The output is cleared before any check, so every failing path below leaves a non-null effect
  // pointer holding a null handle.
  if (effect) *effect = nullptr;
  // A fault set on the call is answered before the arguments are checked. After that, ref must be
  // this host's own instance record.
  if (call.fails()) return call.finish_fault();
  if (effect == nullptr || ref != &host->instance) return call.finish(FX_Err_BAD_CALLBACK_PARAM);
  // A null result reports success while leaving *effect null and creating no record.
  if (call.null_result()) return call.finish(FX_Err_NONE);
  MutexLock lock(host->mutex);
  // The id comes from a counter advanced under the mutex. The handle is the object's own address,
  // and host->effects, keyed by that handle, owns the object until it is disposed.
  auto object = std::make_unique<EffectRefObject>(EffectRefObject{host->next_effect_id++});
  auto* handle = reinterpret_cast<HG_EffectRefH>(object.get());
  host->effects.emplace(handle, std::move(object));
  // The current command context also lists the handle among the effects made during this command.
  CommandContext::current()->effects_made.push_back(handle);
  *effect = handle;
  return call.finish(FX_Err_NONE);
}

FX_Err dispose_effect(HG_EffectRefH effect) {
  HostState* host = HostState::current();
  if (host == nullptr) return FX_Err_BAD_CALLBACK_PARAM;
  Call call(*host, call::kDisposeEffect);
  if (call.fails()) return call.finish_fault();
  MutexLock lock(host->mutex);
  // erase returns 0 both for a handle never made and for one already disposed. Either case adds a
  // finding.
  if (host->effects.erase(effect) == 0) {
    CommandContext::current()->findings.push_back(
        "HG_DisposeEffect with a reference that is not alive");
    return call.finish(FX_Err_BAD_CALLBACK_PARAM);
  }
  return call.finish(FX_Err_NONE);
}

FX_Err get_new_stream_by_index(HG_PluginID plugin_id, HG_EffectRefH effect, int32_t index,
                               HG_StreamRefH* stream) {
  HostState* host = HostState::current();
  if (host == nullptr) return FX_Err_BAD_CALLBACK_PARAM;
  Call call(*host, call::kGetNewEffectStreamByIndex, {},
            {{"plugin_id", plugin_id}, {"index", index}});
  if (stream) *stream = nullptr;
  if (call.fails()) return call.finish_fault();
  MutexLock lock(host->mutex);
  // The effect must still be alive, and index must name an existing parameter. With three
  // parameters, 0 to 2 pass while 3 and -1 fail.
  if (stream == nullptr || host->effects.count(effect) == 0 || index < 0 ||
      index >= static_cast<int32_t>(host->params.size())) {
    return call.finish(FX_Err_BAD_CALLBACK_PARAM);
  }
  if (call.null_result()) return call.finish(FX_Err_NONE);
  // The record keeps the parameter index and the effect it came from, and host->streams owns it
  // under its handle.
  auto object = std::make_unique<StreamRefObject>(StreamRefObject{index, effect});
  auto* handle = reinterpret_cast<HG_StreamRefH>(object.get());
  host->streams.emplace(handle, std::move(object));
  CommandContext::current()->streams_made.push_back(handle);
  *stream = handle;
  return call.finish(FX_Err_NONE);
}

FX_Err dispose_stream(HG_StreamRefH stream) {
  HostState* host = HostState::current();
  if (host == nullptr) return FX_Err_BAD_CALLBACK_PARAM;
  Call call(*host, call::kDisposeStream);
  // The lookup runs before the fault check. That way the logged index, or -1 for an unknown
  // stream, is present even on a faulted call.
  MutexLock lock(host->mutex);
  const auto found = host->streams.find(stream);
  call.arg("index", found == host->streams.end() ? -1 : found->second->param_index);
  if (call.fails()) return call.finish_fault();
  if (found == host->streams.end()) {
    CommandContext::current()->findings.push_back(
        "HG_DisposeStream with a reference that is not alive");
    return call.finish(FX_Err_BAD_CALLBACK_PARAM);
  }
  host->streams.erase(found);
  return call.finish(FX_Err_NONE);
}

FX_Err set_dynamic_stream_flag(HG_StreamRefH stream, int32_t flag, FX_Boolean undoable,
                               FX_Boolean set) {
  HostState* host = HostState::current();
  if (host == nullptr) return FX_Err_BAD_CALLBACK_PARAM;
  Call call(*host, call::kSetDynamicStreamFlag);
  MutexLock lock(host->mutex);
  const auto found = host->streams.find(stream);
  // An unknown stream gets index -1, which the range check below turns into
  // FX_Err_BAD_CALLBACK_PARAM. Unlike disposing, this path adds no finding.
  const int index = found == host->streams.end() ? -1 : found->second->param_index;
  call.arg("index", index), call.arg("flag", flag), call.arg("undoable", undoable);
  call.arg("set", set);
  if (call.fails()) return call.finish_fault();
  if (index < 0 || index >= static_cast<int>(host->params.size())) {
    return call.finish(FX_Err_BAD_CALLBACK_PARAM);
  }
  int32_t& flags = host->params[static_cast<size_t>(index)].dynamic_flags;
  // Only the bits in flag change. With flags 0b0101 and flag 0b0010, setting gives 0b0111 and
  // clearing gives 0b0101.
  flags = set ? (flags | flag) : (flags & ~flag);
  return call.finish(FX_Err_NONE);
}

// ---- FX Param Utils Suite 3 ------------------------------------------------

FX_Err update_param_ui(FX_ProgPtr ref, int32_t index, const FX_ParamDef* def) {
  HostState* host = HostState::current();
  if (host == nullptr) return FX_Err_BAD_CALLBACK_PARAM;
  Call call(*host, call::kUpdateParamUI, {}, {{"index", index}});
  // ui_flags is read from def, so it is logged only when def is non-null.
  if (def) call.arg("ui_flags", def->ui_flags);
  if (call.fails()) return call.finish_fault();
  MutexLock lock(host->mutex);
  if (ref != &host->instance || def == nullptr || index < 0 ||
      index >= static_cast<int32_t>(host->params.size())) {
    return call.finish(FX_Err_BAD_CALLBACK_PARAM);
  }
  HostParam& param = host->params[static_cast<size_t>(index)];
  // The whole definition is copied byte for byte into ui_state, and ui_updates counts the updates
  // this parameter has received.
  FX_ParamDef copy;
  std::memcpy(&copy, def, sizeof copy);
  param.ui_state = copy;
  ++param.ui_updates;
  return call.finish(FX_Err_NONE);
}

// ---- FX World Suite 2 ------------------------------------------------------

FX_Err get_pixel_format(const FX_EffectWorld* world, FX_PixelFormat* format) {
  HostState* host = HostState::current();
  if (host == nullptr) return FX_Err_BAD_CALLBACK_PARAM;
  Call call(*host, call::kGetPixelFormat);
  if (call.fails()) return call.finish_fault();
  if (world == nullptr || format == nullptr) return call.finish(FX_Err_BAD_CALLBACK_PARAM);
  // An override option wins over the world itself. Otherwise, trusting the layout checks only the
  // flags, and not trusting it also checks size, data and row bytes. A world that fails gets
  // FX_PixelFormat_INVALID, yet the call still reports FX_Err_NONE.
  if (host->options.pixel_format_override) {
    *format = *host->options.pixel_format_override;
  } else if (host->options.trust_world_layout ? !has_known_flags(world) : !is_valid_world(world)) {
    *format = FX_PixelFormat_INVALID;
  } else {
    switch (depth_of(*world)) {
      case Depth::k8:
        *format = FX_PixelFormat_ARGB32;
        break;
      case Depth::k16:
        *format = FX_PixelFormat_ARGB64;
        break;
      case Depth::k32:
        *format = FX_PixelFormat_ARGB128;
        break;
    }
  }
  call.arg("format", *format);
  return call.finish(FX_Err_NONE);
}

// ---- FX iterateFloat Suite 1 -------------------------------------------------

FX_Err iterate_float(FX_InData* in_data, int32_t progress_base, int32_t progress_final,
                     FX_EffectWorld* src, const FX_LRect* area, void* refcon,
                     FX_IterateFloatPixelFunc pix_fn, FX_EffectWorld* dst) {
  HostState* host = HostState::current();
  if (host == nullptr) return FX_Err_BAD_CALLBACK_PARAM;
  Call call(*host, call::kIterateFloat, {},
            {{"progress_base", progress_base},
             {"progress_final", progress_final},
             {"area", area != nullptr}});
  if (call.fails()) return call.finish_fault();
  const auto is_float = [](const FX_EffectWorld* w) {
    return is_valid_world(w) && depth_of(*w) == Depth::k32;
  };
  // src must be a usable 32-bit float world. dst may be null, but a given dst must be such a world
  // too.
  if (in_data == nullptr || pix_fn == nullptr || !is_float(src) || (dst && !is_float(dst))) {
    return call.finish(FX_Err_BAD_CALLBACK_PARAM);
  }
  // The walk reaches overhang pixels past the source's right and bottom edges, with a negative
  // option counted as zero. A 4 by 3 source with overhang 2 is walked as 6 by 5, and an area of
  // {-1, 0, 10, 2} is clipped to {0, 0, 6, 2}.
  const int32_t overhang = std::max(host->options.iterate_overhang_pixels, 0);
  const int32_t walked_width = src->width + overhang;
  const int32_t walked_height = src->height + overhang;
  FX_LRect r{0, 0, walked_width, walked_height};
  if (area) {
    r = FX_LRect{std::max(area->left, 0), std::max(area->top, 0),
                 std::min(area->right, walked_width), std::min(area->bottom, walked_height)};
  }
  // Rows step by rowbytes and columns by whole float pixels.
  const auto pixel = [](FX_EffectWorld* w, int32_t x, int32_t y) {
    return reinterpret_cast<FX_PixelFloat*>(static_cast<std::byte*>(w->data) +
                                            static_cast<ptrdiff_t>(y) * w->rowbytes) +
           x;
  };
  FX_PixelFloat beyond_source{};
  for (int32_t y = r.top; y < r.bottom; ++y) {
    for (int32_t x = r.left; x < r.right; ++x) {
      // Positions past the source get a zeroed local pixel as input and a null output. Output is
      // also null where dst is absent or smaller.
      const bool in_source = x < src->width && y < src->height;
      FX_PixelFloat* in = in_source ? pixel(src, x, y) : &beyond_source;
      FX_PixelFloat* out =
          in_source && dst && x < dst->width && y < dst->height ? pixel(dst, x, y) : nullptr;
      // The local pixel is re-zeroed before each call, so anything the callback wrote into it
      // never reaches the next position.
      beyond_source = FX_PixelFloat{};
      // The first error from the callback ends the walk. Its position is logged and that error is
      // returned.
      if (const FX_Err err = pix_fn(refcon, x, y, in, out); err != FX_Err_NONE) {
        call.arg("stopped_x", x), call.arg("stopped_y", y);
        return call.finish(err);
      }
    }
  }
  return call.finish(FX_Err_NONE);
}

// ---- the suite tables --------------------------------------------------------

const FX_ANSICallbacksSuite1 kAnsiSuite{suite_sprintf, suite_strcpy};
// Each table is filled by position, so a function's place in the initializer decides which entry
// the module reaches. Slots this host does not serve hold unused_slot.
const HG_FXInterfaceSuite1 kInterfaceSuite{unused_slot, get_new_effect_for_effect};
const HG_StreamSuite7 kStreamSuite{unused_slot, unused_slot,   unused_slot,
                                   unused_slot, unused_slot,   get_new_stream_by_index,
                                   unused_slot, dispose_stream};
const HG_DynamicStreamSuite2 kDynamicStreamSuite{unused_slot, unused_slot, unused_slot,
                                                 unused_slot, unused_slot, set_dynamic_stream_flag};
const FX_ParamUtilsSuite3 kParamUtilsSuite{update_param_ui};
const HG_EffectSuite2 kEffectSuite{unused_slot, unused_slot, unused_slot,
                                   unused_slot, unused_slot, unused_slot,
                                   unused_slot, unused_slot, dispose_effect};
const FX_WorldSuite2 kWorldSuite{unused_slot, unused_slot, get_pixel_format};
const FX_IterateFloatSuite1 kIterateFloatSuite{iterate_float};

// Describes one suite this host serves: its name, the exact version served, and the table handed
// out for it.
struct SuiteEntry {
  const char* name;
  int32_t version;
  const void* table;
};

const SuiteEntry kSuites[] = {
    {kFXANSISuite, kFXANSISuiteVersion1, &kAnsiSuite},
    {kHGFXInterfaceSuite, kHGFXInterfaceSuiteVersion1, &kInterfaceSuite},
    {kHGStreamSuite, kHGStreamSuiteVersion7, &kStreamSuite},
    {kHGDynamicStreamSuite, kHGDynamicStreamSuiteVersion2, &kDynamicStreamSuite},
    {kFXParamUtilsSuite, kFXParamUtilsSuiteVersion3, &kParamUtilsSuite},
    {kHGEffectSuite, kHGEffectSuiteVersion2, &kEffectSuite},
    {kFXWorldSuite, kFXWorldSuiteVersion2, &kWorldSuite},
    {kFXIterateFloatSuite, kFXIterateFloatSuiteVersion1, &kIterateFloatSuite},
};

// ---- the basic suite ---------------------------------------------------------

FX_Err acquire_suite(const char* name, int32_t version, const void** suite) {
  HostState* host = HostState::current();
  // The output is cleared even before the host check, so no failing path leaves an earlier pointer
  // behind.
  if (suite) *suite = nullptr;
  if (host == nullptr) return FX_Err_BAD_CALLBACK_PARAM;
  // At most 256 bytes of the name are read, so a longer or unterminated name is cut there.
  const std::string text = name ? std::string(name, strnlen(name, 256)) : std::string();
  Call call(*host, call::kAcquireSuite, text, {{"version", version}});
  if (call.fails()) return call.finish_fault();
  if (name == nullptr || suite == nullptr) return call.finish(FX_Err_BAD_CALLBACK_PARAM);
  // A refusal configured for this name returns its error before the table is searched.
  if (const auto refusal = host->faults.suite_refusal(text)) return call.finish(*refusal);
  for (const SuiteEntry& entry : kSuites) {
    // Name and version must both match exactly. A version that is not listed falls through to
    // FX_Err_BAD_CALLBACK_PARAM.
    if (text == entry.name && version == entry.version) {
      // A "successful" acquisition without a suite is no acquisition.
      if (call.null_result()) return call.finish(FX_Err_NONE);
      *suite = entry.table;
      // Each acquisition adds one to this name and version's count in the command context, which
      // release_suite draws down.
      ++CommandContext::current()->suites[{text, version}];
      return call.finish(FX_Err_NONE);
    }
  }
  return call.finish(FX_Err_BAD_CALLBACK_PARAM);
}

FX_Err release_suite(const char* name, int32_t version) {
  HostState* host = HostState::current();
  if (host == nullptr) return FX_Err_BAD_CALLBACK_PARAM;
  const std::string text = name ? std::string(name, strnlen(name, 256)) : std::string();
  Call call(*host, call::kReleaseSuite, text, {{"version", version}});
  if (call.fails()) return call.finish_fault();
  CommandContext* context = CommandContext::current();
  const auto found = context->suites.find({text, version});
  // A release without an outstanding acquisition adds a finding. For example, acquiring twice and
  // releasing three times flags the third release.
  if (found == context->suites.end() || found->second <= 0) {
    context->findings.push_back(
        fmt::format("released suite \"{}\" version {} that was not acquired", text, version));
    return call.finish(FX_Err_BAD_CALLBACK_PARAM);
  }
  --found->second;
  return call.finish(FX_Err_NONE);
}

}  // namespace

void install_basic_suite(HostState& host) {
  // The basic suite holds only these two functions. The other suites are reached through
  // acquire_suite.
  host.basic_suite = FX_BasicSuite{acquire_suite, release_suite};
}

}  // namespace fxhost
