/*
 * Tests UploadInputTexture, which turns a host effect world into an RGBA32F texture, and the two
 * float copy callbacks behind its float path. RunUpload runs the upload inside a command of the
 * fixture's one host and records the GL calls. It gathers the outputs (bytes per pixel, GL type,
 * multiplier), the command's error, message and flags, and the texture name from the first bind.
 * 8- and 16-bit worlds are read through the host's pixel-address callbacks, with
 * GL_UNPACK_ROW_LENGTH spanning the padded row. Float worlds go through the iterate float suite
 * into a packed staging buffer. Fault plans and malformed world records check that every failure
 * leaves no texture, no binding and no row length behind.
 */
#include <glbinding/gl/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "gl/InputUpload.h"
#include "host/CallNames.h"
#include "host/World.h"
#include "host/WorldOps.h"
#include "sdk/SuiteHandler.h"
#include "tests/gl/support/GlTestContext.h"
#include "tests/gl/support/HostCommand.h"
#include "tests/support/gl_calls/GlCallRecorder.h"

using namespace gl;
using fxhost::Depth;
using fxhost::World;
namespace call = fxhost::call;

namespace {

// Parameterised cases show their name, not their bytes.
template <typename Case>
requires requires(const Case& c) { c.name; }
// gtest picks this overload up by argument lookup for DepthCase, AddressCase and RowsCase, each of
// which has a name.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// These are sentinels preset into the out-parameters, so a test can tell whether the upload wrote
// them. For example, an unsupported format must leave bytesPerPixel equal to kUntouched64.
constexpr std::uint64_t kUntouched64 = 0xDEADu;
const GLenum kUntouchedType = GL_NONE;

struct Upload {
  GLuint texture = 0;
  std::uint64_t bytesPerPixel = kUntouched64;
  GLenum glType = kUntouchedType;
  // -1 is another sentinel; every successful case expects a positive multiplier.
  float multiplier = -1.0f;
  FX_Err error = FX_Err_NONE;
  std::vector<GlCall> calls;
  GLuint made = 0;                // the texture the upload generated, from its first bind
  fxhost::CommandResult command;  // its message and flags
};

class UploadTest : public GlContextTest {
 protected:
  // Uploads the input inside a command of the host, as the GPU stage does.
  Upload RunUpload(FX_PixelFormat format, World& input) {
    Upload upload;
    // The size the input claims, where that is a size at all.
    World output(std::max(input.width(), 1), std::max(input.height(), 1), Depth::k32);
    // The recorder is created before Run, so every GL call made inside the command is captured,
    // including those on a failing path.
    GlCallRecorder recorder;
    upload.command = command_.Run([&](FX_InData* in_data, FX_OutData* out_data) {
      // Suites are acquired through the command's basic suite, so refusals and releases pass
      // through the host's fault plan and log.
      HostSuiteHandler suites(in_data->basic_suiteP);
      upload.texture =
          UploadInputTexture(suites, format, input.effect_world(), output.effect_world(), in_data,
                             out_data, upload.bytesPerPixel, upload.glType, upload.multiplier);
    });
    upload.error = upload.command.err;
    upload.calls = recorder.calls();
    for (const GlCall& call : upload.calls) {
      if (call.name == "glBindTexture") {
        // Argument 1 of the first glBindTexture is the name just generated. made stays 0 if no
        // bind happened, which ExpectTextureGone asserts against.
        upload.made = static_cast<GLuint>(std::stoul(call.arguments.at(1)));
        break;
      }
    }
    return upload;
  }

  // The GL_UNPACK_ROW_LENGTH values the upload set, in order.
  static std::vector<std::string> RowLengths(const Upload& upload) {
    std::vector<std::string> lengths;
    for (const GlCall& call : upload.calls) {
      if (call.name == "glPixelStorei" && call.arguments.at(0) == "GL_UNPACK_ROW_LENGTH") {
        lengths.push_back(call.arguments.at(1));
      }
    }
    return lengths;
  }

  static int Count(const Upload& upload, const std::string& name) {
    int count = 0;
    for (const GlCall& call : upload.calls) count += call.name == name ? 1 : 0;
    return count;
  }

  // Calls of a host function during the test.
  std::size_t HostCalls(std::string_view function) { return command_.host().log().count(function); }

  void ExpectTextureGone(const Upload& upload) {
    // This is an ASSERT, because with a zero name the glIsTexture check would pass trivially.
    ASSERT_NE(upload.made, 0u);
    EXPECT_EQ(glIsTexture(upload.made), GL_FALSE);
    // A failed upload must leave texture binding 0 and row length 0, so later GL work does not
    // inherit its state.
    EXPECT_EQ(BoundTexture2D(), 0u);
    EXPECT_EQ(GlInteger(GL_UNPACK_ROW_LENGTH), 0);
  }

  fxhost::Host& host() { return command_.host(); }

  // There is one host per test, so its log counts add up across every RunUpload in that test, as
  // the loop over formats relies on.
  HostCommand command_;
};

// Unlike the targets helper, this leaves texture 0 bound afterwards. When level is true it queries
// level 0; otherwise it queries texture parameters such as the filters and wraps.
GLint TextureInteger(GLuint texture, GLenum name, bool level) {
  glBindTexture(GL_TEXTURE_2D, texture);
  GLint value = -1;
  if (level) {
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, name, &value);
  } else {
    glGetTexParameteriv(GL_TEXTURE_2D, name, &value);
  }
  glBindTexture(GL_TEXTURE_2D, 0);
  return value;
}

struct DepthCase {
  const char* name;
  // The depth of the host world; format must match it for the upload to read it.
  Depth depth;
  FX_PixelFormat format;
  std::int32_t width;
  std::int32_t paddingPixels;  // after each row's pixels
  const char* rowLength;       // while the texels are read
  std::uint64_t bytesPerPixel;
  GLenum glType;
  float multiplier;
  // Pixel (0, 0) and pixel (width - 1, 1) as the host holds them, and the
  // texels they become.
  std::function<void(World&)> fill;
  std::vector<float> firstTexel;
  std::vector<float> lastTexel;
};

class DepthTest : public UploadTest, public testing::WithParamInterface<DepthCase> {};

TEST_P(DepthTest, PaddedRowsBecomeTheExpectedTexels) {
  const DepthCase& c = GetParam();
  // A height of 2 makes pixel (width - 1, 1) the last texel of the texture.
  const std::int32_t height = 2;
  // The fourth argument adds paddingPixels of unused pixels after each row.
  World input(c.width, height, c.depth, c.paddingPixels);
  c.fill(input);

  const Upload upload = RunUpload(c.format, input);
  ASSERT_EQ(upload.error, FX_Err_NONE);
  ASSERT_NE(upload.texture, 0u);
  EXPECT_EQ(upload.bytesPerPixel, c.bytesPerPixel);
  EXPECT_EQ(upload.glType, c.glType);
  EXPECT_EQ(upload.multiplier, c.multiplier);
  // The row length is the case's value while submitting and then "0", so later unpacks read
  // tightly.
  EXPECT_EQ(RowLengths(upload), (std::vector<std::string>{c.rowLength, "0"}));
  // The whole image is submitted in one glTexSubImage2D, not row by row.
  EXPECT_EQ(Count(upload, "glTexSubImage2D"), 1);
  EXPECT_EQ(BoundTexture2D(), 0u);
  EXPECT_EQ(GlInteger(GL_UNPACK_ROW_LENGTH), 0);

  EXPECT_EQ(TextureInteger(upload.texture, GL_TEXTURE_WIDTH, true), c.width);
  EXPECT_EQ(TextureInteger(upload.texture, GL_TEXTURE_HEIGHT, true), height);
  EXPECT_EQ(TextureInteger(upload.texture, GL_TEXTURE_INTERNAL_FORMAT, true),
            static_cast<GLint>(GL_RGBA32F));
  EXPECT_EQ(TextureInteger(upload.texture, GL_TEXTURE_MIN_FILTER, false),
            static_cast<GLint>(GL_LINEAR));
  EXPECT_EQ(TextureInteger(upload.texture, GL_TEXTURE_MAG_FILTER, false),
            static_cast<GLint>(GL_LINEAR));
  EXPECT_EQ(TextureInteger(upload.texture, GL_TEXTURE_WRAP_S, false),
            static_cast<GLint>(GL_CLAMP_TO_EDGE));
  EXPECT_EQ(TextureInteger(upload.texture, GL_TEXTURE_WRAP_T, false),
            static_cast<GLint>(GL_CLAMP_TO_EDGE));

  const std::vector<float> texels = ReadTexels(upload.texture, c.width, height);
  // This is the index of texel (width - 1, 1) in row-major RGBA floats. For width 100, (200 - 1) *
  // 4 = 796.
  const std::size_t last = (static_cast<std::size_t>(c.width) * 2 - 1) * 4;
  for (std::size_t i = 0; i < 4; ++i) {
    // Channels keep the host pixel's order, each normalised by the type's maximum; for example,
    // 255, 10 becomes 1, 10/255.
    EXPECT_FLOAT_EQ(texels[i], c.firstTexel[i]) << "first texel, channel " << i;
    EXPECT_FLOAT_EQ(texels[last + i], c.lastTexel[i]) << "last texel, channel " << i;
  }
  glDeleteTextures(1, &upload.texture);
}

// The cases work out as follows. Argb: 100 + 4 padding pixels gives a row length of 104. Fx16: 5 +
// 2 gives 7 pixels of 8 bytes. Fx32: despite 3 padding pixels the row length is 5, because float
// rows are packed first.
INSTANTIATE_TEST_SUITE_P(Upload, DepthTest,
                         testing::Values(
                             // 100 pixels a row in 416 bytes: the GL steps 104 pixels a row.
                             DepthCase{"Argb",
                                       Depth::k8,
                                       FX_PixelFormat_ARGB32,
                                       100,
                                       4,
                                       "104",
                                       4,
                                       GL_UNSIGNED_BYTE,
                                       1.0f,
                                       [](World& w) {
                                         w.pixel8(0, 0) = {255, 10, 20, 30};
                                         w.pixel8(99, 1) = {0, 255, 128, 1};
                                       },
                                       {1.0f, 10 / 255.0f, 20 / 255.0f, 30 / 255.0f},
                                       {0.0f, 1.0f, 128 / 255.0f, 1 / 255.0f}},
                             DepthCase{"Fx16",
                                       Depth::k16,
                                       FX_PixelFormat_ARGB64,
                                       5,
                                       2,
                                       "7",
                                       8,
                                       GL_UNSIGNED_SHORT,
                                       65535.0f / 32768.0f,
                                       [](World& w) {
                                         // A 16-bit channel is normalised by 65535, so 32768
                                         // becomes just over one half. The multiplier scales it
                                         // back.
                                         w.pixel16(0, 0) = {32768, 16384, 0, 32768};
                                         w.pixel16(4, 1) = {1, 2, 3, 4};
                                       },
                                       {32768 / 65535.0f, 16384 / 65535.0f, 0.0f, 32768 / 65535.0f},
                                       {1 / 65535.0f, 2 / 65535.0f, 3 / 65535.0f, 4 / 65535.0f}},
                             // Float rows are packed into the staging buffer: row length = width.
                             DepthCase{"Fx32",
                                       Depth::k32,
                                       FX_PixelFormat_ARGB128,
                                       5,
                                       3,
                                       "5",
                                       16,
                                       GL_FLOAT,
                                       1.0f,
                                       [](World& w) {
                                         w.pixel_float(0, 0) = {1.0f, 0.5f, 0.25f, 0.75f};
                                         w.pixel_float(4, 1) = {-2.0f, 3.5f, 1e-3f, 100.0f};
                                       },
                                       {1.0f, 0.5f, 0.25f, 0.75f},
                                       {-2.0f, 3.5f, 1e-3f, 100.0f}}),
                         [](const testing::TestParamInfo<DepthCase>& test) {
                           return test.param.name;
                         });

TEST_F(UploadTest, SixteenBitMultiplierBringsFullChannelsToOne) {
  World input(1, 1, Depth::k16);
  // 32768 is the full value of a channel here, and 16384 is half of it.
  input.pixel16(0, 0) = {32768, 16384, 0, 32768};
  const Upload upload = RunUpload(FX_PixelFormat_ARGB64, input);
  ASSERT_EQ(upload.error, FX_Err_NONE);
  // This equals 65535 / 32768 = 2 - 1/32768 exactly, so 32768/65535 times it gives 1.
  EXPECT_EQ(upload.multiplier, 1.999969482421875f);
  const std::vector<float> texel = ReadTexels(upload.texture, 1, 1);
  EXPECT_FLOAT_EQ(texel[0] * upload.multiplier, 1.0f);
  EXPECT_FLOAT_EQ(texel[1] * upload.multiplier, 0.5f);
  EXPECT_FLOAT_EQ(texel[2] * upload.multiplier, 0.0f);
  EXPECT_FLOAT_EQ(texel[3] * upload.multiplier, 1.0f);
  glDeleteTextures(1, &upload.texture);
}

TEST_F(UploadTest, FloatWorldIsCopiedThroughTheIterateSuiteIntoAPackedBuffer) {
  // The world has one padding pixel per row. The upload still submits rows of 3 because the
  // staging buffer is packed.
  World input(3, 4, Depth::k32, 1);
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 3; ++x) {
      input.pixel_float(x, y) = {float(x), float(y), 0.5f, 1.0f};
    }
  }
  const Upload upload = RunUpload(FX_PixelFormat_ARGB128, input);
  ASSERT_EQ(upload.error, FX_Err_NONE);
  const auto acquired = host().log().records_of(call::kAcquireSuite);
  // The iterate float suite is acquired once and released once, so no suite is left held.
  ASSERT_EQ(acquired.size(), 1u);
  EXPECT_EQ(acquired[0].text, kFXIterateFloatSuite);
  EXPECT_EQ(HostCalls(call::kReleaseSuite), 1u);
  const auto iterations = host().log().records_of(call::kIterateFloat);
  ASSERT_EQ(iterations.size(), 1u);
  EXPECT_EQ(iterations[0].arg("progress_base"), 0);
  // Progress runs from 0 to the height, 4 here.
  EXPECT_EQ(iterations[0].arg("progress_final"), 4);
  // A null area asks the iterate to cover the whole world.
  EXPECT_EQ(iterations[0].arg("area"), 0) << "the whole world";
  EXPECT_EQ(RowLengths(upload), (std::vector<std::string>{"3", "0"})) << "packed rows";

  const std::vector<float> texels = ReadTexels(upload.texture, 3, 4);
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 3; ++x) {
      // For example, (2, 3) sits at (3 * 3 + 2) * 4 = 44.
      const std::size_t at = static_cast<std::size_t>((y * 3 + x) * 4);
      EXPECT_EQ(texels[at], float(x));
      EXPECT_EQ(texels[at + 1], float(y));
    }
  }
  glDeleteTextures(1, &upload.texture);
}

TEST_F(UploadTest, FloatIterateNeverWritesTheDestination) {
  World input(3, 2, Depth::k32);
  input.pixel_float(1, 1) = {1.0f, 0.5f, 0.25f, 0.75f};
  World output(3, 2, Depth::k32);
  output.pixel_float(1, 1) = {0.125f, 0.125f, 0.125f, 0.125f};
  // A copy is taken before the upload so the output world can be compared pixel for pixel
  // afterwards.
  const World before = output;
  Upload upload;
  // This runs the upload inline rather than through RunUpload, so the test keeps its own output
  // world.
  const fxhost::CommandResult result = command_.Run([&](FX_InData* in_data, FX_OutData* out_data) {
    HostSuiteHandler suites(in_data->basic_suiteP);
    upload.texture = UploadInputTexture(suites, FX_PixelFormat_ARGB128, input.effect_world(),
                                        output.effect_world(), in_data, out_data,
                                        upload.bytesPerPixel, upload.glType, upload.multiplier);
  });
  ASSERT_EQ(result.err, FX_Err_NONE);
  // The iterate's destination world comes back unchanged, so the copy callback writes only the
  // staging buffer.
  EXPECT_TRUE(fxhost::same_pixels(output, before));
  glDeleteTextures(1, &upload.texture);
}

TEST_F(UploadTest, OtherPixelFormatsGive516AndLeaveNoTexture) {
  // The three formats are INVALID, a zero format and an unsupported code; none is ARGB32, ARGB64
  // or ARGB128.
  for (const FX_PixelFormat format :
       {FX_PixelFormat_INVALID, FX_PixelFormat(0), FX_FOURCC_LE('f', 'x', '0', '8')}) {
    World input(4, 2, Depth::k8);
    const Upload upload = RunUpload(format, input);
    // The out-parameters keep their sentinels and no row length is set. A texture was generated
    // and is deleted exactly once, so the format check runs after glGenTextures.
    EXPECT_EQ(upload.error, FX_Err_MISSING_SUITE);
    EXPECT_EQ(upload.bytesPerPixel, kUntouched64);
    EXPECT_EQ(upload.glType, kUntouchedType);
    EXPECT_EQ(RowLengths(upload), std::vector<std::string>{});
    EXPECT_EQ(Count(upload, "glDeleteTextures"), 1);
    ExpectTextureGone(upload);
  }
  // No pixel was asked of the host across all three runs on this one host.
  EXPECT_EQ(HostCalls(call::kGetPixelData8) + HostCalls(call::kGetPixelData16) +
                HostCalls(call::kIterateFloat),
            0u);
}

TEST_F(UploadTest, RefusedIterateSuiteGives516AndLeavesNoTexture) {
  // The refused suite ends the upload with FX_Err_MISSING_SUITE before any iterate, and the
  // texture already made is deleted.
  host().faults().refuse_suite(kFXIterateFloatSuite);
  World input(4, 2, Depth::k32);
  const Upload upload = RunUpload(FX_PixelFormat_ARGB128, input);
  EXPECT_EQ(upload.error, FX_Err_MISSING_SUITE);
  EXPECT_EQ(HostCalls(call::kIterateFloat), 0u);
  ExpectTextureGone(upload);
}

TEST_F(UploadTest, FailingIterateGivesItsCodeBeforeAnyUnpackSetting) {
  // The iterate fails, and its own code becomes the command's result.
  host().faults().fail_call(call::kIterateFloat, 1, FX_Err_INTERRUPT_CANCEL);
  World input(4, 3, Depth::k32);
  const Upload upload = RunUpload(FX_PixelFormat_ARGB128, input);
  EXPECT_EQ(upload.error, FX_Err_INTERRUPT_CANCEL);
  // No row length is set and nothing is submitted, so the iterate runs before any unpack setting.
  // The texture made before it is deleted.
  EXPECT_EQ(RowLengths(upload), std::vector<std::string>{});
  EXPECT_EQ(Count(upload, "glTexSubImage2D"), 0);
  ExpectTextureGone(upload);
}

struct AddressCase {
  const char* name;
  Depth depth;
  bool fails;  // the callback fails; otherwise it succeeds without an address
  FX_Err expected;
};

class PixelAddressTest : public UploadTest, public testing::WithParamInterface<AddressCase> {};

TEST_P(PixelAddressTest, NoAddressEndsTheUploadWithoutReading) {
  const AddressCase& c = GetParam();
  // 8-bit worlds are read through the 8-bit address callback; the others here use the 16-bit one.
  const std::string_view callback =
      c.depth == Depth::k8 ? call::kGetPixelData8 : call::kGetPixelData16;
  if (c.fails) {
    host().faults().fail_call(callback, 1, FX_Err_BAD_CALLBACK_PARAM);
  } else {
    // The callback succeeds but hands back no address.
    host().faults().null_result(callback, 1);
  }
  World input(4, 2, c.depth);
  const Upload upload =
      RunUpload(c.depth == Depth::k8 ? FX_PixelFormat_ARGB32 : FX_PixelFormat_ARGB64, input);
  // A failing callback passes on its own code, while a success without an address becomes
  // FX_Err_OUT_OF_MEMORY.
  EXPECT_EQ(upload.error, c.expected);
  // The callback is called once, with no retry.
  EXPECT_EQ(HostCalls(callback), 1u);
  EXPECT_EQ(Count(upload, "glTexSubImage2D"), 0);
  ExpectTextureGone(upload);
}

INSTANTIATE_TEST_SUITE_P(
    Upload, PixelAddressTest,
    testing::Values(AddressCase{"Argb_Failed", Depth::k8, true, FX_Err_BAD_CALLBACK_PARAM},
                    AddressCase{"Argb_SuccessNull", Depth::k8, false, FX_Err_OUT_OF_MEMORY},
                    AddressCase{"Fx16_Failed", Depth::k16, true, FX_Err_BAD_CALLBACK_PARAM},
                    AddressCase{"Fx16_SuccessNull", Depth::k16, false, FX_Err_OUT_OF_MEMORY}),
    [](const testing::TestParamInfo<AddressCase>& test) { return test.param.name; });

// A world whose rows cannot be read as laid out: refused with 6 and a
// message before the host is asked for a pixel and before any texture.
struct RowsCase {
  const char* name;
  Depth depth;
  std::int32_t width;
  std::int32_t height;
  // This is signed, so the cases can give negative values and INT32_MIN.
  std::int32_t rowbytes;
};

class UnreadableRowsTest : public UploadTest, public testing::WithParamInterface<RowsCase> {};

FX_PixelFormat FormatOf(Depth depth) {
  // Each depth maps to the one format this upload reads it with: 8 to ARGB32, 16 to ARGB64,
  // otherwise ARGB128.
  return depth == Depth::k8    ? FX_PixelFormat_ARGB32
         : depth == Depth::k16 ? FX_PixelFormat_ARGB64
                               : FX_PixelFormat_ARGB128;
}

TEST_P(UnreadableRowsTest, RefusedBeforeAnyRead) {
  const RowsCase& c = GetParam();
  World input(4, 4, c.depth, 4);  // memory enough; the record tells otherwise
  input.effect_world()->width = c.width;
  input.effect_world()->height = c.height;
  input.effect_world()->rowbytes = c.rowbytes;
  const Upload upload = RunUpload(FormatOf(c.depth), input);
  EXPECT_EQ(upload.error, FX_Err_BAD_CALLBACK_PARAM);
  EXPECT_EQ(HostCalls(call::kGetPixelData8) + HostCalls(call::kGetPixelData16) +
                HostCalls(call::kIterateFloat),
            0u);
  // No GL call at all, so this check runs before glGenTextures, unlike the unsupported-format
  // path, which makes and deletes a texture.
  EXPECT_EQ(upload.calls.size(), 0u) << "no texture made, nothing read";
  EXPECT_EQ(upload.bytesPerPixel, kUntouched64);
  EXPECT_TRUE(upload.command.error_flag());
  // The message quotes the record's row bytes; for example, the 12-byte case must contain "rows of
  // 12 bytes".
  EXPECT_NE(upload.command.return_msg.find("rows of " + std::to_string(c.rowbytes) + " bytes"),
            std::string::npos)
      << upload.command.return_msg;
}

// Rows need width times bytes per pixel. Argb width 4 needs 16, so 12, 15 and 0 fall short. Fx16
// width 3 needs 24, so 23 is one byte short. Fx32 width 2 needs 32, so 16 is short. A negative
// width or height is refused even with enough row bytes.
INSTANTIATE_TEST_SUITE_P(
    Upload, UnreadableRowsTest,
    testing::Values(RowsCase{"Argb_Negative", Depth::k8, 4, 2, -16},
                    RowsCase{"Argb_OnePixelShort", Depth::k8, 4, 2, 12},
                    RowsCase{"Argb_Zero", Depth::k8, 4, 2, 0},
                    RowsCase{"Argb_OneRowShort", Depth::k8, 4, 1, 15},
                    RowsCase{"Fx16_Negative", Depth::k16, 3, 3, -24},
                    RowsCase{"Fx16_OneByteShort", Depth::k16, 3, 3, 23},
                    RowsCase{"Fx32_Negative", Depth::k32, 2, 2, -32},
                    RowsCase{"Fx32_Short", Depth::k32, 2, 2, 16},
                    RowsCase{"Argb_NegativeWidth", Depth::k8, -4, 2, 16},
                    RowsCase{"Fx16_NegativeHeight", Depth::k16, 3, -1, 24},
                    RowsCase{"Argb_LowestRowBytes", Depth::k8, 4, 2, INT32_MIN}),
    [](const testing::TestParamInfo<RowsCase>& test) { return test.param.name; });

// A world of no width or no height has nothing to read: an empty texture,
// no pixel asked of the host, no texel submitted, whatever its row bytes
// and even without pixel memory.
TEST_F(UploadTest, EmptyWorldReadsNothingAndIsNoFailure) {
  for (const Depth depth : {Depth::k8, Depth::k16, Depth::k32}) {
    for (const auto& [width, height, rowbytes] :
         {std::tuple{0, 0, 0}, std::tuple{0, 3, -8}, std::tuple{3, 0, 0}, std::tuple{3, 0, 4}}) {
      SCOPED_TRACE(testing::Message() << static_cast<int>(depth) << " bits, " << width << "x"
                                      << height << ", rows of " << rowbytes);
      World input(1, 1, depth);
      input.effect_world()->width = width;
      input.effect_world()->height = height;
      input.effect_world()->rowbytes = rowbytes;
      // With no pixel memory, any read would fault, so passing shows nothing is read.
      input.effect_world()->data = nullptr;
      const Upload upload = RunUpload(FormatOf(depth), input);
      ASSERT_EQ(upload.error, FX_Err_NONE);
      EXPECT_NE(upload.texture, 0u);
      EXPECT_EQ(Count(upload, "glTexSubImage2D"), 0);
      // The empty texture keeps the record's width; for example, a 3x0 world gives a texture 3
      // wide.
      EXPECT_EQ(TextureInteger(upload.texture, GL_TEXTURE_WIDTH, true), width);
      EXPECT_EQ(BoundTexture2D(), 0u);
      EXPECT_EQ(GlInteger(GL_UNPACK_ROW_LENGTH), 0);
      EXPECT_FALSE(upload.command.error_flag());
      glDeleteTextures(1, &upload.texture);
    }
  }
  EXPECT_EQ(HostCalls(call::kGetPixelData8) + HostCalls(call::kGetPixelData16) +
                HostCalls(call::kIterateFloat),
            0u);
}

TEST(FloatPixelCopies, StagingIndexIsRowTimesWorldWidthPlusColumn) {
  FX_EffectWorld world{};
  world.width = 3;
  world.height = 2;
  std::vector<FX_PixelFloat> buffer(6, FX_PixelFloat{0, 0, 0, 0});
  // The target pairs the staging buffer with the world whose width sets the row stride.
  FloatCopyTarget target{buffer.data(), &world};

  FX_PixelFloat in{1, 2, 3, 4};
  FX_PixelFloat untouched{9, 9, 9, 9};
  // (2, 1) in a world 3 wide lands at 1 * 3 + 2 = 5. The fourth argument is the source pixel; the
  // fifth, the iterate's destination, stays untouched.
  EXPECT_EQ(CopyFloatPixelToBuffer(&target, 2, 1, &in, &untouched), FX_Err_NONE);
  EXPECT_EQ(buffer[5].alpha, 1);
  // The fields come in the order alpha, red, green, blue, so blue holds the 4.
  EXPECT_EQ(buffer[5].blue, 4);
  EXPECT_EQ(untouched.alpha, 9);

  FX_PixelFloat out{0, 0, 0, 0};
  // The reverse copy reads buffer[5] into the fifth argument; no source pixel is needed, so null
  // is passed.
  EXPECT_EQ(CopyBufferToFloatPixel(&target, 2, 1, nullptr, &out), FX_Err_NONE);
  EXPECT_EQ(out.green, 3);
}

// Coordinates outside the world, on every side and just past each edge,
// are refused with 6 by both copies, which then touch neither the staging
// buffer nor the pixel.
TEST(FloatPixelCopies, CoordinatesOutsideTheWorldAreRefused) {
  FX_EffectWorld world{};
  world.width = 3;
  world.height = 2;
  const FX_PixelFloat marker{7, 7, 7, 7};
  const std::pair<std::int32_t, std::int32_t> outside[] = {
      {3, 0}, {0, 2}, {-1, 0}, {0, -1}, {3, 1}, {2, 2}, {-1, -1}, {1 << 30, 1 << 30}};
  for (const auto& [x, y] : outside) {
    SCOPED_TRACE(testing::Message() << "(" << x << ", " << y << ")");
    std::vector<FX_PixelFloat> buffer(6, marker);
    FloatCopyTarget target{buffer.data(), &world};
    FX_PixelFloat in{1, 2, 3, 4};
    EXPECT_EQ(CopyFloatPixelToBuffer(&target, x, y, &in, nullptr), FX_Err_BAD_CALLBACK_PARAM);
    // Every element still holds the marker, so nothing in the buffer was written.
    for (const FX_PixelFloat& element : buffer) EXPECT_EQ(element.alpha, 7);
    FX_PixelFloat out = marker;
    EXPECT_EQ(CopyBufferToFloatPixel(&target, x, y, nullptr, &out), FX_Err_BAD_CALLBACK_PARAM);
    EXPECT_EQ(out.alpha, 7);
  }
}

}  // namespace
