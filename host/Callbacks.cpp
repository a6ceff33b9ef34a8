// The interaction, utility and smart render callbacks.
#include <fmt/format.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "host/TextCallbacks.h"
#include "host/Utf16.h"
#include "host/WorldOps.h"
#include "host/internal/HostState.h"

namespace fxhost {
namespace {

// Reads at most max characters and stops at the first NUL, so an unterminated name cannot run past
// its field. A null pointer gives an empty string.
std::string bounded_text(const char* text, size_t max) {
  return text ? std::string(text, strnlen(text, max)) : std::string();
}

// ---- interaction --------------------------------------------------------

FX_Err add_param(FX_ProgPtr ref, int32_t index, FX_ParamDef* def) {
  // A handle that from_ref cannot resolve fails with BAD_CALLBACK_PARAM before any Call is opened.
  HostState* host = HostState::from_ref(ref);
  if (host == nullptr) return FX_Err_BAD_CALLBACK_PARAM;
  Call call(*host, call::kAddParam, def ? bounded_text(def->name, FX_MAX_PARAM_NAME) : "",
            {{"index", index}});
  // Type and id are logged only when def is non-null; the comma operator runs both arg calls under
  // the one if.
  if (def) call.arg("type", def->param_type), call.arg("id", def->id);
  // When call.fails() reports an injected fault, the callback returns finish_fault() before
  // checking its arguments, so the fault wins even over bad input.
  if (call.fails()) return call.finish_fault();
  CommandContext* context = CommandContext::current();
  // Parameters can be added only during PARAMS_SETUP, and a null def is refused in the same way.
  if (def == nullptr || context->cmd != FX_Cmd_PARAMS_SETUP) {
    return call.finish(FX_Err_BAD_CALLBACK_PARAM);
  }
  MutexLock lock(host->mutex);
  // index must be -1 or the next free slot, so parameters are added in order: with three already
  // added, only 3 or -1 is accepted.
  if (index != -1 && index != static_cast<int32_t>(host->params.size())) {
    return call.finish(FX_Err_BAD_CALLBACK_PARAM);
  }
  HostParam param;
  // The stored index is the parameter's position in the list, also when -1 was passed.
  param.index = static_cast<int>(host->params.size());
  std::memcpy(&param.def, def, sizeof param.def);
  param.name = bounded_text(def->name, FX_MAX_PARAM_NAME);
  if (def->param_type == FX_Param_BUTTON) {
    // Only button parameters carry label text, read from namesptr up to FX_MAX_RETURN_MSG
    // characters.
    param.button_text = bounded_text(def->u.button_d.namesptr, FX_MAX_RETURN_MSG);
  }
  host->params.push_back(std::move(param));
  return call.finish(FX_Err_NONE);
}

FX_Err checkout_param(FX_ProgPtr ref, int32_t index, int32_t what_time, int32_t time_step,
                      uint32_t time_scale, FX_ParamDef* def) {
  HostState* host = HostState::from_ref(ref);
  if (host == nullptr) return FX_Err_BAD_CALLBACK_PARAM;
  Call call(*host, call::kCheckoutParam, {},
            {{"index", index},
             {"time", what_time},
             {"time_step", time_step},
             {"time_scale", time_scale}});
  if (call.fails()) return call.finish_fault();
  if (def == nullptr) return call.finish(FX_Err_BAD_CALLBACK_PARAM);
  CommandContext* context = CommandContext::current();
  {
    MutexLock lock(host->mutex);
    // An index that is negative or past the last added parameter fails before def is written.
    if (index < 0 || index >= static_cast<int32_t>(host->params.size())) {
      return call.finish(FX_Err_BAD_CALLBACK_PARAM);
    }
    // The caller receives a byte copy of the stored definition, taken under the host mutex.
    std::memcpy(def, &host->params[static_cast<size_t>(index)].def, sizeof *def);
  }
  if (def->param_type == FX_Param_LAYER) {
    // A layer parameter gets the current input world, or an empty world when the command has no
    // input.
    def->u.ld.world = context->input ? context->input_record : FX_EffectWorld{};
  }
  // The caller's record pointer and its index are remembered so that checkin_param can match them.
  context->checked_out.emplace_back(def, index);
  return call.finish(FX_Err_NONE);
}

FX_Err checkin_param(FX_ProgPtr ref, FX_ParamDef* def) {
  HostState* host = HostState::from_ref(ref);
  if (host == nullptr) return FX_Err_BAD_CALLBACK_PARAM;
  Call call(*host, call::kCheckinParam);
  CommandContext* context = CommandContext::current();
  auto& out = context->checked_out;
  // The record is matched by address, not by content, and an unmatched one is logged with index
  // -1.
  const auto found =
      std::find_if(out.begin(), out.end(), [&](const auto& entry) { return entry.first == def; });
  call.arg("index", found == out.end() ? -1 : found->second);
  if (call.fails()) return call.finish_fault();
  if (def == nullptr) return call.finish(FX_Err_BAD_CALLBACK_PARAM);
  // A record that was never checked out (a failed checkout's) is accepted.
  if (found != out.end()) out.erase(found);
  return call.finish(FX_Err_NONE);
}

FX_Err abort_check(FX_ProgPtr ref) {
  HostState* host = HostState::from_ref(ref);
  if (host == nullptr) return FX_Err_BAD_CALLBACK_PARAM;
  Call call(*host, call::kAbort);
  if (call.fails()) return call.finish_fault();
  // The result is the configured abort_code, so the host option decides what the module's abort
  // check sees.
  return call.finish(host->options.abort_code);
}

// ---- utilities ----------------------------------------------------------

FX_Err fill(FX_ProgPtr ref, const FX_Pixel8* color, const FX_LRect* rect, FX_EffectWorld* world) {
  HostState* host = HostState::from_ref(ref);
  if (host == nullptr) return FX_Err_BAD_CALLBACK_PARAM;
  // Only whether color and rect were given is logged, as 1 or 0.
  Call call(*host, call::kFill, {}, {{"color", color != nullptr}, {"rect", rect != nullptr}});
  if (call.fails()) return call.finish_fault();
  return call.finish(fill_world(world, color, rect));
}

FX_Err copy(FX_ProgPtr ref, FX_EffectWorld* src, FX_EffectWorld* dst, FX_LRect* src_rect,
            FX_LRect* dst_rect) {
  HostState* host = HostState::from_ref(ref);
  if (host == nullptr) return FX_Err_BAD_CALLBACK_PARAM;
  Call call(*host, call::kCopy, {},
            {{"src_rect", src_rect != nullptr}, {"dst_rect", dst_rect != nullptr}});
  if (call.fails()) return call.finish_fault();
  return call.finish(copy_world(src, dst, src_rect, dst_rect));
}

int32_t ansi_sprintf(char* buffer, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const int32_t written = bounded_vsprintf(call::kSprintf, buffer, format, args);
  va_end(args);
  return written;
}

char* ansi_strcpy(char* dest, const char* src) { return logged_strcpy(call::kStrcpy, dest, src); }

FX_Err get_platform_data(FX_ProgPtr ref, int32_t which, void* data) {
  HostState* host = HostState::from_ref(ref);
  if (host == nullptr) return FX_Err_BAD_CALLBACK_PARAM;
  Call call(*host, call::kGetPlatformData, {}, {{"which", which}});
  if (call.fails()) return call.finish_fault();
  // Only the wide executable path is served; any other selector, or a null buffer, fails.
  if (which != FX_PlatData_EXE_FILE_PATH_W || data == nullptr) {
    return call.finish(FX_Err_BAD_CALLBACK_PARAM);
  }
  const std::u16string path = utf8_to_utf16(host->module.path());
  // The path plus its terminator must fit in FX_MAX_PATH units, so a path exactly FX_MAX_PATH long
  // is refused.
  if (path.size() + 1 > FX_MAX_PATH) return call.finish(FX_Err_BAD_CALLBACK_PARAM);
  // The copy includes the terminator and is sized in bytes: a 10-unit path writes 22 bytes.
  std::memcpy(data, path.c_str(), (path.size() + 1) * sizeof(char16_t));
  return call.finish(FX_Err_NONE);
}

FX_Err host_dispose_handle(FX_Handle handle) {
  // This callback gets no handle, so the host is found through HostState::current().
  HostState* host = HostState::current();
  if (host == nullptr) return FX_Err_BAD_CALLBACK_PARAM;
  Call call(*host, call::kHostDisposeHandle, {}, {{"handle", handle != nullptr}});
  if (call.fails()) return call.finish_fault();
  MutexLock lock(host->mutex);
  // erase returns 0 for a handle not in the set, including a second dispose of the same handle,
  // and that case is also recorded as a finding for the command.
  if (host->handles.erase(handle) == 0) {
    CommandContext::current()->findings.push_back("disposed a handle the host never gave out");
    return call.finish(FX_Err_BAD_CALLBACK_PARAM);
  }
  return call.finish(FX_Err_NONE);
}

// The shared body of the 8- and 16-bit pixel lookups; depth is the depth the calling function
// expects the world to have.
template <class Pixel>
FX_Err pixel_data(std::string_view function, Depth depth, FX_EffectWorld* world, void* pixels,
                  Pixel** out) {
  HostState* host = HostState::current();
  if (host == nullptr) return FX_Err_BAD_CALLBACK_PARAM;
  Call call(*host, function, {}, {{"pixels", pixels != nullptr}});
  if (call.fails()) {
    // On an injected fault the out-pointer is cleared, so the caller gets null rather than an old
    // value.
    if (out) *out = nullptr;
    return call.finish_fault();
  }
  if (out == nullptr) return call.finish(FX_Err_BAD_CALLBACK_PARAM);
  *out = nullptr;
  // With trust_world_layout set, the world needs only known flags; otherwise its whole layout is
  // checked.
  const bool usable =
      host->options.trust_world_layout ? has_known_flags(world) : is_valid_world(world);
  // A world whose depth differs from the function's, such as a 16-bit world passed to
  // get_pixel_data8, is refused.
  if (!usable || depth_of(*world) != depth) {
    return call.finish(FX_Err_BAD_CALLBACK_PARAM);
  }
  // A call marked null_result succeeds but leaves *out null.
  if (call.null_result()) return call.finish(FX_Err_NONE);
  *out = static_cast<Pixel*>(pixels ? pixels : world->data);
  return call.finish(FX_Err_NONE);
}

FX_Err get_pixel_data8(FX_EffectWorld* world, void* pixels, FX_Pixel8** out) {
  return pixel_data(call::kGetPixelData8, Depth::k8, world, pixels, out);
}

FX_Err get_pixel_data16(FX_EffectWorld* world, void* pixels, FX_Pixel16** out) {
  return pixel_data(call::kGetPixelData16, Depth::k16, world, pixels, out);
}

// ---- smart render -------------------------------------------------------

FX_Err checkout_layer(FX_ProgPtr ref, int32_t index, int32_t checkout_id,
                      const FX_RenderRequest* req, int32_t what_time, int32_t time_step,
                      uint32_t time_scale, FX_CheckoutResult* result) {
  HostState* host = HostState::from_ref(ref);
  if (host == nullptr) return FX_Err_BAD_CALLBACK_PARAM;
  Call call(*host, call::kCheckoutLayer, {},
            {{"index", index},
             {"checkout_id", checkout_id},
             {"time", what_time},
             {"time_step", time_step},
             {"time_scale", time_scale}});
  if (req) {
    call.arg("left", req->rect.left), call.arg("top", req->rect.top);
    call.arg("right", req->rect.right), call.arg("bottom", req->rect.bottom);
  }
  if (call.fails()) return call.finish_fault();
  CommandContext* context = CommandContext::current();
  // Layer checkout is allowed only in SMART_PRE_RENDER, with a frame and an input, for layer index
  // 0 and with both request and result given.
  if (context->cmd != FX_Cmd_SMART_PRE_RENDER || context->frame == nullptr ||
      context->input == nullptr || index != 0 || req == nullptr || result == nullptr) {
    return call.finish(FX_Err_BAD_CALLBACK_PARAM);
  }
  const FX_LRect bounds{0, 0, context->input->width(), context->input->height()};
  // The request is clipped to the input: a request spanning 100..3000 against a 1920-wide input
  // gives 100..1920.
  FX_LRect r{std::max(req->rect.left, bounds.left), std::max(req->rect.top, bounds.top),
             std::min(req->rect.right, bounds.right), std::min(req->rect.bottom, bounds.bottom)};
  // A request that lies wholly outside the input, or is empty after clipping, becomes the zero
  // rectangle.
  if (r.left >= r.right || r.top >= r.bottom) r = FX_LRect{0, 0, 0, 0};
  *result = FX_CheckoutResult{r, bounds, 0, 0};
  // The checkout id is remembered for the frame, so that checkout_layer_pixels can accept it
  // during SMART_RENDER.
  context->frame->layer_checkouts.insert(checkout_id);
  return call.finish(FX_Err_NONE);
}

FX_Err checkout_layer_pixels(FX_ProgPtr ref, int32_t checkout_id, FX_EffectWorld** pixels) {
  HostState* host = HostState::from_ref(ref);
  if (host == nullptr) return FX_Err_BAD_CALLBACK_PARAM;
  Call call(*host, call::kCheckoutLayerPixels, {}, {{"checkout_id", checkout_id}});
  if (call.fails()) {
    if (pixels) *pixels = nullptr;
    return call.finish_fault();
  }
  if (pixels == nullptr) return call.finish(FX_Err_BAD_CALLBACK_PARAM);
  *pixels = nullptr;
  CommandContext* context = CommandContext::current();
  if (context->cmd != FX_Cmd_SMART_RENDER || context->frame == nullptr ||
      context->input == nullptr || context->frame->layer_checkouts.count(checkout_id) == 0) {
    return call.finish(FX_Err_BAD_CALLBACK_PARAM);
  }
  // The host's own input record is handed out, not a copy, and null_result leaves the pointer
  // null.
  if (!call.null_result()) *pixels = &context->input_record;
  return call.finish(FX_Err_NONE);
}

FX_Err checkout_output(FX_ProgPtr ref, FX_EffectWorld** output) {
  HostState* host = HostState::from_ref(ref);
  if (host == nullptr) return FX_Err_BAD_CALLBACK_PARAM;
  Call call(*host, call::kCheckoutOutput);
  if (call.fails()) {
    if (output) *output = nullptr;
    return call.finish_fault();
  }
  if (output == nullptr) return call.finish(FX_Err_BAD_CALLBACK_PARAM);
  *output = nullptr;
  CommandContext* context = CommandContext::current();
  // Output is available only in SMART_RENDER, and only when the command has an output world.
  if (context->cmd != FX_Cmd_SMART_RENDER || context->output == nullptr) {
    return call.finish(FX_Err_BAD_CALLBACK_PARAM);
  }
  if (!call.null_result()) *output = &context->output_record;
  return call.finish(FX_Err_NONE);
}

}  // namespace

// These callback tables are returned by value, built from the functions above.
FX_PreRenderCallbacks pre_render_callbacks() { return FX_PreRenderCallbacks{checkout_layer}; }

FX_SmartRenderCallbacks smart_render_callbacks() {
  return FX_SmartRenderCallbacks{checkout_layer_pixels, checkout_output};
}

FX_InteractCallbacks interact_callbacks() {
  return FX_InteractCallbacks{add_param, checkout_param, checkin_param, abort_check};
}

void install_callbacks(HostState& host) {
  // The entries follow the order of the FX_UtilCallbacks fields, with sprintf and strcpy nested in
  // the ANSI table.
  host.utils = FX_UtilCallbacks{fill,
                                copy,
                                FX_ANSICallbacks{ansi_sprintf, ansi_strcpy},
                                get_platform_data,
                                host_dispose_handle,
                                get_pixel_data8,
                                get_pixel_data16};
}

}  // namespace fxhost
