// The host's callbacks as a module sees them: parameters, bounded print,
// platform data, pixel addresses, fill and copy, abort, handles.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "host/CallNames.h"
#include "host/Host.h"
#include "host/HostError.h"
#include "host/WorldOps.h"
#include "tests/support/host_fixtures/ScriptedModule.h"

using fxhost::Host;
using testing::ElementsAre;
using testing::HasSubstr;

namespace {

// Adds one slider per name, then reports the count.
FX_Err add_sliders(FX_InData* in, FX_OutData* out, std::initializer_list<const char*> names) {
  for (const char* name : names) {
    FX_ParamDef def;
    std::memset(&def, 0, sizeof def);
    def.param_type = FX_Param_FLOAT_SLIDER;
    std::strcpy(def.name, name);
    def.u.fs_d.valid_min = -1, def.u.fs_d.valid_max = 5, def.u.fs_d.value = 2;
    if (FX_Err err = in->inter.add_param(in->effect_ref, -1, &def)) return err;
  }
  out->num_params = static_cast<int32_t>(names.size()) + 1;
  return FX_Err_NONE;
}

}  // namespace

// The module writes far more than a return message can hold through both sprintf routes,
// utils->ansi and the acquired ANSI suite, and the host must clip each one to 255 characters plus
// a terminator.
TEST(Callbacks, SprintfIsBoundedToTheReturnMessage) {
  int32_t utils_written = 0, suite_written = 0;
  // The buffer is 64 bytes longer than the bound and filled with 'Z', so any byte written past the
  // terminator would show at index 256.
  char suite_buffer[FX_MAX_RETURN_MSG + 64];
  std::memset(suite_buffer, 'Z', sizeof suite_buffer);
  Host host(scripted_module(
      [&](FX_Cmd, FX_InData* in, FX_OutData* out, FX_ParamDef**, FX_EffectWorld*, void*) -> FX_Err {
        // "%01000d" of 7 expands to 999 zeros and a 7, so only zeros survive the clip, and the
        // return value is what was kept, not the 1000 the format wanted.
        utils_written = in->utils->ansi.sprintf(out->return_msg, "%01000d", 7);
        auto* ansi = acquire<FX_ANSICallbacksSuite1>(in, kFXANSISuite, 1);
        // "ab" plus 990 digits is 992 characters, which is clipped to 255, so the buffer keeps
        // "ab" at its start.
        suite_written = ansi->sprintf(suite_buffer, "%s%0990d", "ab", 1);
        // The suite is released in the same command so that no acquired-more-than-released finding
        // appears.
        in->basic_suiteP->ReleaseSuite(kFXANSISuite, 1);
        return FX_Err_NONE;
      }));
  const auto result = host.about();
  EXPECT_EQ(utils_written, 255);
  EXPECT_EQ(result.return_msg.size(), 255u);
  // 255 zeros: the trailing 7 is the 1000th character and falls past the bound.
  EXPECT_EQ(result.return_msg, std::string(254, '0') + "0");
  EXPECT_EQ(suite_written, 255);
  EXPECT_EQ(suite_buffer[255], '\0');
  EXPECT_EQ(suite_buffer[256], 'Z');  // nothing past the bound
  EXPECT_EQ(std::string(suite_buffer, 2), "ab");
  EXPECT_TRUE(host.findings().empty());
}

// Parameters are added during PARAMS_SETUP and then checked out during render. A range-checked set
// by name must be visible in the checkout, and both an out-of-range index and a late add are
// refused.
TEST(Callbacks, ParametersAreAddedCheckedOutAndSetByName) {
  FX_ParamDef slider{}, layer{};
  // Each code starts at -1, a value no call here is expected to return, so a call that never ran
  // cannot pass as a success.
  FX_Err checkout_err = -1, bad_index_err = -1, late_add_err = -1;
  const fxhost::World input = fxhost::make_test_pattern(4, 3, fxhost::Depth::k16);
  Host host(scripted_module([&](FX_Cmd cmd, FX_InData* in, FX_OutData* out, FX_ParamDef**,
                                FX_EffectWorld*, void*) -> FX_Err {
    // With the input layer at index 0, "Speed" lands at 1 and "Depth" at 2, which is why
    // find_param("Depth") gives 2.
    if (cmd == FX_Cmd_PARAMS_SETUP) return add_sliders(in, out, {"Speed", "Depth"});
    if (cmd == FX_Cmd_SMART_RENDER) {
      // The last argument shows up in the log as time_scale 24, and the value read should be the
      // 4.5 set before the render.
      checkout_err = in->inter.checkout_param(in->effect_ref, 2, 0, 1, 24, &slider);
      // Index 0 is the input layer, and its world must share data and rowbytes with the frame's
      // input.
      in->inter.checkout_param(in->effect_ref, 0, 0, 1, 24, &layer);
      // Only indices 0 to 2 are held, so 3 is one past the end and must fail.
      bad_index_err = in->inter.checkout_param(in->effect_ref, 3, 0, 1, 24, &slider);
      // Both checkouts are checked in, because a checkout left open is reported as a finding.
      in->inter.checkin_param(in->effect_ref, &slider);
      in->inter.checkin_param(in->effect_ref, &layer);
      FX_ParamDef more{};
      // add_param outside PARAMS_SETUP is refused with FX_Err_BAD_CALLBACK_PARAM.
      late_add_err = in->inter.add_param(in->effect_ref, -1, &more);
    }
    return FX_Err_NONE;
  }));
  ASSERT_TRUE(host.params_setup().ok());
  ASSERT_EQ(host.params().size(), 3u);
  EXPECT_EQ(host.find_param("Depth"), 2);
  EXPECT_EQ(host.find_param("None"), -1);
  // 4.5 lies inside the slider's range of -1 to 5, while 5.5 lies above it and throws.
  host.set_param("Depth", 4.5);
  EXPECT_THAT([&] { host.set_param("Depth", 5.5); },
              testing::ThrowsMessage<fxhost::HostError>(HasSubstr("outside its valid range")));
  EXPECT_THAT([&] { host.set_param("Nope", 1); },
              testing::ThrowsMessage<fxhost::HostError>(HasSubstr("unknown parameter")));
  EXPECT_THROW(host.set_param(0, 1), fxhost::HostError);  // the layer is no slider

  fxhost::World output(4, 3, fxhost::Depth::k16);
  host.render_frame(input, output);
  EXPECT_EQ(checkout_err, FX_Err_NONE);
  EXPECT_EQ(slider.u.fs_d.value, 4.5);
  EXPECT_STREQ(slider.name, "Depth");
  EXPECT_EQ(layer.u.ld.world.data, input.effect_world()->data);
  EXPECT_EQ(layer.u.ld.world.rowbytes, input.rowbytes());
  EXPECT_EQ(bad_index_err, FX_Err_BAD_CALLBACK_PARAM);
  EXPECT_EQ(late_add_err, FX_Err_BAD_CALLBACK_PARAM);
  EXPECT_TRUE(host.findings().empty()) << testing::PrintToString(host.findings());
  // Three records, because the refused checkout of index 3 is logged too. The first carries index
  // 2, time_scale 24 and the command it ran in.
  const auto checkouts = host.log().records_of(fxhost::call::kCheckoutParam);
  ASSERT_EQ(checkouts.size(), 3u);
  EXPECT_EQ(checkouts[0].arg("index"), 2);
  EXPECT_EQ(checkouts[0].arg("time_scale"), 24);
  EXPECT_EQ(checkouts[0].command, FX_Cmd_SMART_RENDER);
}

// The command returns early with the sliders during PARAMS_SETUP. Every other command checks out
// parameter 1 into a static and never checks it in.
TEST(Callbacks, ACheckoutWithoutCheckinIsAFinding) {
  Host host(scripted_module([&](FX_Cmd cmd, FX_InData* in, FX_OutData* out, FX_ParamDef**,
                                FX_EffectWorld*, void*) -> FX_Err {
    if (cmd == FX_Cmd_PARAMS_SETUP) return add_sliders(in, out, {"Speed"});
    // The static keeps the definition alive past the call, as a module holding on to a checkout
    // would.
    static FX_ParamDef kept;
    return in->inter.checkout_param(in->effect_ref, 1, 0, 1, 24, &kept);
  }));
  host.params_setup();
  // Only this command reaches the checkout, so exactly one finding names UPDATE_PARAMS_UI and
  // parameter 1.
  host.update_params_ui();
  EXPECT_THAT(host.findings(),
              ElementsAre("UPDATE_PARAMS_UI: parameter 1 checked out and not checked in"));
}

TEST(Callbacks, PlatformDataGivesTheModulePathAsUtf16) {
  char16_t path[FX_MAX_PATH];
  FX_Err item7 = -1, item3 = -1;
  Host host(scripted_module(
      [&](FX_Cmd, FX_InData* in, FX_OutData*, FX_ParamDef**, FX_EffectWorld*, void*) -> FX_Err {
        // The host must hand back the module's own path, given as the last argument of
        // scripted_module, as a terminated UTF-16 string with its non-ASCII characters intact.
        item7 = in->utils->get_platform_data(in->effect_ref, FX_PlatData_EXE_FILE_PATH_W, path);
        // Item 3 is refused. The write target is offset by 100 so that anything written could not
        // disturb the first string.
        item3 = in->utils->get_platform_data(in->effect_ref, 3, path + 100);
        return FX_Err_NONE;
      },
      "/módulos/Efecto €.fxm"));
  host.global_setup();
  EXPECT_EQ(item7, FX_Err_NONE);
  // Building a u16string stops at the first zero, so this also proves the host wrote a terminator.
  EXPECT_EQ(std::u16string(path), u"/módulos/Efecto €.fxm");
  EXPECT_EQ(item3, FX_Err_BAD_CALLBACK_PARAM);
}

// Pixel addresses are handed out only when the routine's depth matches the world's depth. A null
// pixel means (0,0), and a given pixel comes back unchanged.
TEST(Callbacks, PixelAddressesOnlyForTheirDepth) {
  fxhost::World w8(3, 2, fxhost::Depth::k8), w16(3, 2, fxhost::Depth::k16);
  FX_Pixel8* p8 = nullptr;
  // p16 starts as a non-null value so the test can see the host clear it on refusal.
  FX_Pixel16* p16 = reinterpret_cast<FX_Pixel16*>(&w8);
  FX_Pixel8* given = nullptr;
  FX_Err mismatch = 0;
  Host host(scripted_module(
      [&](FX_Cmd, FX_InData* in, FX_OutData*, FX_ParamDef**, FX_EffectWorld*, void*) -> FX_Err {
        in->utils->get_pixel_data8(w8.effect_world(), nullptr, &p8);
        in->utils->get_pixel_data8(w8.effect_world(), &w8.pixel8(2, 1), &given);
        // Asking for a 16-bit address on an 8-bit world fails and must leave p16 null.
        mismatch = in->utils->get_pixel_data16(w8.effect_world(), nullptr, &p16);
        return FX_Err_NONE;
      }));
  host.about();
  EXPECT_EQ(p8, &w8.pixel8(0, 0));
  EXPECT_EQ(given, &w8.pixel8(2, 1));
  EXPECT_EQ(mismatch, FX_Err_BAD_CALLBACK_PARAM);
  EXPECT_EQ(p16, nullptr);
}

// A full render in which pre-render checks out layer 0 under id 7, and render fetches it by that
// id. The render fills and copies into the output, then calls abort, whose answer comes from
// options().abort_code and becomes the frame's error.
TEST(Callbacks, FillCopyAndAbortThroughTheModule) {
  const fxhost::World input = fxhost::make_test_pattern(5, 4, fxhost::Depth::k32, 1);
  fxhost::World output(5, 4, fxhost::Depth::k32, 3);
  FX_Err abort_result = -1;
  Host host(scripted_module([&](FX_Cmd cmd, FX_InData* in, FX_OutData*, FX_ParamDef**,
                                FX_EffectWorld*, void* extra) -> FX_Err {
    if (cmd == FX_Cmd_SMART_PRE_RENDER) {
      auto* pre = static_cast<FX_PreRenderExtra*>(extra);
      FX_CheckoutResult r;
      // The id 7 chosen here is the key that checkout_layer_pixels in SMART_RENDER must use, and
      // the log records it with the requested rect (right 5, the world's width).
      return pre->cb->checkout_layer(in->effect_ref, 0, 7, &pre->input->output_request, 0, 1, 24,
                                     &r);
    }
    if (cmd != FX_Cmd_SMART_RENDER) return FX_Err_NONE;
    auto* render = static_cast<FX_SmartRenderExtra*>(extra);
    FX_EffectWorld *src = nullptr, *dst = nullptr;
    render->cb->checkout_layer_pixels(in->effect_ref, 7, &src);
    render->cb->checkout_output(in->effect_ref, &dst);
    // Whatever fill writes is overwritten by the copy, so the output must end up equal to the
    // input.
    in->utils->fill(in->effect_ref, nullptr, nullptr, dst);
    // With null rects the copy covers the whole world, which same_pixels then checks.
    in->utils->copy(in->effect_ref, src, dst, nullptr, nullptr);
    abort_result = in->inter.abort(in->effect_ref);
    return abort_result;
  }));
  host.options().abort_code = FX_Err_INTERRUPT_CANCEL;
  // The third argument is the frame's time, as Commands shows with current_time 6.
  const fxhost::FrameResult frame = host.render_frame(input, output, 3);
  EXPECT_EQ(frame.render.err, FX_Err_INTERRUPT_CANCEL);
  EXPECT_TRUE(fxhost::same_pixels(input, output));
  EXPECT_EQ(abort_result, FX_Err_INTERRUPT_CANCEL);
  const auto layer = host.log().records_of(fxhost::call::kCheckoutLayer);
  ASSERT_EQ(layer.size(), 1u);
  EXPECT_EQ(layer[0].arg("checkout_id"), 7);
  EXPECT_EQ(layer[0].arg("right"), 5);
  EXPECT_TRUE(host.findings().empty());
}

// Without a checkout during pre-render, asking for layer pixels in render fails and clears the
// out-pointer.
TEST(Callbacks, PixelCheckoutNeedsThePreRenderCheckout) {
  const fxhost::World input = fxhost::make_test_pattern(2, 2, fxhost::Depth::k8);
  fxhost::World output(2, 2, fxhost::Depth::k8);
  // src is preset to a non-null address so that the host nulling it is observable.
  FX_EffectWorld* src = reinterpret_cast<FX_EffectWorld*>(&output);
  Host host(scripted_module([&](FX_Cmd cmd, FX_InData* in, FX_OutData*, FX_ParamDef**,
                                FX_EffectWorld*, void* extra) -> FX_Err {
    if (cmd != FX_Cmd_SMART_RENDER) return FX_Err_NONE;
    auto* render = static_cast<FX_SmartRenderExtra*>(extra);
    return render->cb->checkout_layer_pixels(in->effect_ref, 0, &src);
  }));
  EXPECT_EQ(host.render_frame(input, output).render.err, FX_Err_BAD_CALLBACK_PARAM);
  EXPECT_EQ(src, nullptr);
}

// The module disposes the sequence handle it is given at GLOBAL_SETDOWN. A second setdown with the
// same, now dead handle is refused and noted as a finding.
TEST(Callbacks, SetdownDisposesTheSequenceHandle) {
  Host host(scripted_module([&](FX_Cmd cmd, FX_InData* in, FX_OutData* out, FX_ParamDef**,
                                FX_EffectWorld*, void*) -> FX_Err {
    // sequence_data is the handle passed to global_setdown, and the module clears its out copy
    // after disposing.
    if (cmd == FX_Cmd_GLOBAL_SETDOWN && in->sequence_data) {
      FX_Err err = in->utils->host_dispose_handle(in->sequence_data);
      out->sequence_data = nullptr;
      return err;
    }
    return FX_Err_NONE;
  }));
  const FX_Handle handle = host.new_handle(64);
  ASSERT_TRUE(host.handle_alive(handle));
  const auto result = host.global_setdown(handle);
  EXPECT_TRUE(result.ok());
  EXPECT_EQ(result.out.sequence_data, nullptr);
  EXPECT_FALSE(host.handle_alive(handle));
  // Disposing it again is refused and noted.
  EXPECT_EQ(host.global_setdown(handle).err, FX_Err_BAD_CALLBACK_PARAM);
  EXPECT_THAT(host.findings(), ElementsAre(HasSubstr("never gave out")));
}

// A world whose rows cannot be read safely: the host refuses its pixel
// format and address, unless it trusts its records, as a careless host does.
TEST(Callbacks, OddWorldsAreRefusedUnlessTheHostTrustsItsRecords) {
  // Two copies of a 4x3 8-bit world are made unreadable: one runs bottom-up from row 2 with
  // negative rowbytes, the other has rows too short for the width.
  fxhost::World world(4, 3, fxhost::Depth::k8);
  FX_EffectWorld odd = *world.effect_world();
  odd.data = world.row(2);
  odd.rowbytes = -odd.rowbytes;  // bottom-up rows
  FX_EffectWorld shortRows = *world.effect_world();
  // Four 8-bit pixels take 16 bytes per row at 4 bytes each, so 8 bytes covers only two of them.
  shortRows.rowbytes = 8;  // two pixels of four
  std::vector<FX_PixelFormat> formats;
  std::vector<FX_Pixel8*> addresses;
  Host host(scripted_module(
      [&](FX_Cmd, FX_InData* in, FX_OutData*, FX_ParamDef**, FX_EffectWorld*, void*) -> FX_Err {
        auto* suite = acquire<FX_WorldSuite2>(in, kFXWorldSuite, 2);
        for (FX_EffectWorld* w : {&odd, &shortRows}) {
          FX_PixelFormat format = 0;
          suite->FX_GetPixelFormat(w, &format);
          formats.push_back(format);
          FX_Pixel8* address = nullptr;
          in->utils->get_pixel_data8(w, nullptr, &address);
          addresses.push_back(address);
        }
        in->basic_suiteP->ReleaseSuite(kFXWorldSuite, 2);
        return FX_Err_NONE;
      }));
  // The first ABOUT runs with default options, so both worlds are refused: INVALID format and null
  // address.
  host.about();
  host.options().trust_world_layout = true;
  // With trust_world_layout the same worlds give ARGB32 and their raw data pointers, as the last
  // two expected entries show.
  host.about();
  EXPECT_THAT(formats, ElementsAre(FX_PixelFormat_INVALID, FX_PixelFormat_INVALID,
                                   FX_PixelFormat_ARGB32, FX_PixelFormat_ARGB32));
  EXPECT_THAT(addresses, ElementsAre(nullptr, nullptr, static_cast<FX_Pixel8*>(odd.data),
                                     static_cast<FX_Pixel8*>(shortRows.data)));
}
