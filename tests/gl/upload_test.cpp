#include <glbinding/gl/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "FakeHost.h"
#include "GlCallRecorder.h"
#include "GlTestContext.h"
#include "InputUpload.h"
#include "SuiteHandler.h"

using namespace gl;

namespace {

// Parameterised cases show their name, not their bytes.
template <typename Case>
requires requires(const Case& c) { c.name; }
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

constexpr std::uint64_t kUntouched64 = 0xDEADu;
const GLenum kUntouchedType = GL_NONE;

struct Upload {
  GLuint texture = 0;
  std::uint64_t bytesPerPixel = kUntouched64;
  GLenum glType = kUntouchedType;
  float multiplier = -1.0f;
  FX_Err error = FX_Err_NONE;
  std::vector<GlCall> calls;
  GLuint made = 0;  // the texture the upload generated, from its first bind
};

class UploadTest : public GlContextTest {
 protected:
  Upload RunUpload(FX_PixelFormat format, TestWorld& input) {
    Upload upload;
    // The size the input claims, where it can be a size at all.
    const std::int32_t width = std::max(input.world()->width, 0);
    const std::int32_t height = std::max(input.world()->height, 0);
    TestWorld output(32, width, height, width * 16);
    GlCallRecorder recorder;
    try {
      HostSuiteHandler suites(host_.inData()->basic_suiteP);
      upload.texture = UploadInputTexture(suites, format, input.world(), output.world(),
                                          host_.inData(), host_.outData(), upload.bytesPerPixel,
                                          upload.glType, upload.multiplier);
    } catch (FX_Err err) {
      upload.error = err;
    }
    upload.calls = recorder.calls();
    for (const GlCall& call : upload.calls) {
      if (call.name == "glBindTexture") {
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

  void ExpectTextureGone(const Upload& upload) {
    ASSERT_NE(upload.made, 0u);
    EXPECT_EQ(glIsTexture(upload.made), GL_FALSE);
    EXPECT_EQ(BoundTexture2D(), 0u);
    EXPECT_EQ(GlInteger(GL_UNPACK_ROW_LENGTH), 0);
  }

  FakeHost host_;
};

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
  int bits;
  FX_PixelFormat format;
  std::int32_t width;
  std::int32_t rowbytes;
  const char* rowLength;  // while the texels are read
  std::uint64_t bytesPerPixel;
  GLenum glType;
  float multiplier;
  // Pixel (0, 0) and pixel (width - 1, 1) as the host holds them, and the
  // texels they become.
  std::function<void(TestWorld&)> fill;
  std::vector<float> firstTexel;
  std::vector<float> lastTexel;
};

class DepthTest : public UploadTest, public testing::WithParamInterface<DepthCase> {};

TEST_P(DepthTest, PaddedRowsBecomeTheExpectedTexels) {
  const DepthCase& c = GetParam();
  const std::int32_t height = 2;
  TestWorld input(c.bits, c.width, height, c.rowbytes);
  c.fill(input);

  const Upload upload = RunUpload(c.format, input);
  ASSERT_EQ(upload.error, FX_Err_NONE);
  ASSERT_NE(upload.texture, 0u);
  EXPECT_EQ(upload.bytesPerPixel, c.bytesPerPixel);
  EXPECT_EQ(upload.glType, c.glType);
  EXPECT_EQ(upload.multiplier, c.multiplier);
  EXPECT_EQ(RowLengths(upload), (std::vector<std::string>{c.rowLength, "0"}));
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
  const std::size_t last = (static_cast<std::size_t>(c.width) * 2 - 1) * 4;
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_FLOAT_EQ(texels[i], c.firstTexel[i]) << "first texel, channel " << i;
    EXPECT_FLOAT_EQ(texels[last + i], c.lastTexel[i]) << "last texel, channel " << i;
  }
  glDeleteTextures(1, &upload.texture);
}

INSTANTIATE_TEST_SUITE_P(Upload, DepthTest,
                         testing::Values(
                             // 100 pixels a row in 416 bytes: the GL steps 104 pixels a row.
                             DepthCase{"Argb",
                                       8,
                                       FX_PixelFormat_ARGB32,
                                       100,
                                       416,
                                       "104",
                                       4,
                                       GL_UNSIGNED_BYTE,
                                       1.0f,
                                       [](TestWorld& w) {
                                         w.pixel8(0, 0) = {255, 10, 20, 30};
                                         w.pixel8(99, 1) = {0, 255, 128, 1};
                                       },
                                       {1.0f, 10 / 255.0f, 20 / 255.0f, 30 / 255.0f},
                                       {0.0f, 1.0f, 128 / 255.0f, 1 / 255.0f}},
                             DepthCase{"Fx16",
                                       16,
                                       FX_PixelFormat_ARGB64,
                                       5,
                                       56,
                                       "7",
                                       8,
                                       GL_UNSIGNED_SHORT,
                                       65535.0f / 32768.0f,
                                       [](TestWorld& w) {
                                         w.pixel16(0, 0) = {32768, 16384, 0, 32768};
                                         w.pixel16(4, 1) = {1, 2, 3, 4};
                                       },
                                       {32768 / 65535.0f, 16384 / 65535.0f, 0.0f, 32768 / 65535.0f},
                                       {1 / 65535.0f, 2 / 65535.0f, 3 / 65535.0f, 4 / 65535.0f}},
                             // Float rows are packed into the staging buffer: row length = width.
                             DepthCase{"Fx32",
                                       32,
                                       FX_PixelFormat_ARGB128,
                                       5,
                                       5 * 16 + 48,
                                       "5",
                                       16,
                                       GL_FLOAT,
                                       1.0f,
                                       [](TestWorld& w) {
                                         w.pixelFloat(0, 0) = {1.0f, 0.5f, 0.25f, 0.75f};
                                         w.pixelFloat(4, 1) = {-2.0f, 3.5f, 1e-3f, 100.0f};
                                       },
                                       {1.0f, 0.5f, 0.25f, 0.75f},
                                       {-2.0f, 3.5f, 1e-3f, 100.0f}}),
                         [](const testing::TestParamInfo<DepthCase>& test) {
                           return test.param.name;
                         });

TEST_F(UploadTest, SixteenBitMultiplierBringsFullChannelsToOne) {
  TestWorld input(16, 1, 1, 8);
  input.pixel16(0, 0) = {32768, 16384, 0, 32768};
  const Upload upload = RunUpload(FX_PixelFormat_ARGB64, input);
  ASSERT_EQ(upload.error, FX_Err_NONE);
  EXPECT_EQ(upload.multiplier, 1.999969482421875f);
  const std::vector<float> texel = ReadTexels(upload.texture, 1, 1);
  EXPECT_FLOAT_EQ(texel[0] * upload.multiplier, 1.0f);
  EXPECT_FLOAT_EQ(texel[1] * upload.multiplier, 0.5f);
  EXPECT_FLOAT_EQ(texel[2] * upload.multiplier, 0.0f);
  EXPECT_FLOAT_EQ(texel[3] * upload.multiplier, 1.0f);
  glDeleteTextures(1, &upload.texture);
}

TEST_F(UploadTest, FloatWorldIsCopiedThroughTheIterateSuiteIntoAPackedBuffer) {
  TestWorld input(32, 3, 4, 3 * 16 + 16);
  TestWorld output(32, 3, 4, 3 * 16);
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 3; ++x) {
      input.pixelFloat(x, y) = {float(x), float(y), 0.5f, 1.0f};
    }
  }
  std::uint64_t bytesPerPixel = 0;
  GLenum glType = GL_NONE;
  float multiplier = 0;
  GLuint texture = 0;
  {
    HostSuiteHandler suites(host_.inData()->basic_suiteP);
    texture =
        UploadInputTexture(suites, FX_PixelFormat_ARGB128, input.world(), output.world(),
                           host_.inData(), host_.outData(), bytesPerPixel, glType, multiplier);
    EXPECT_EQ(host_.suitesAcquired, 1);
  }
  EXPECT_EQ(host_.suitesReleased, 1);
  EXPECT_EQ(host_.iterateCalls, 1);
  EXPECT_EQ(host_.lastIterate.inData, host_.inData());
  EXPECT_EQ(host_.lastIterate.progressBase, 0);
  EXPECT_EQ(host_.lastIterate.progressFinal, 4);
  EXPECT_EQ(host_.lastIterate.source, input.world());
  EXPECT_EQ(host_.lastIterate.area, nullptr);
  EXPECT_EQ(host_.lastIterate.destination, output.world());
  EXPECT_EQ(output.pixelFloat(1, 1).alpha, 0.0f) << "the destination is never written";

  const std::vector<float> texels = ReadTexels(texture, 3, 4);
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 3; ++x) {
      const std::size_t at = static_cast<std::size_t>((y * 3 + x) * 4);
      EXPECT_EQ(texels[at], float(x));
      EXPECT_EQ(texels[at + 1], float(y));
    }
  }
  glDeleteTextures(1, &texture);
}

TEST_F(UploadTest, OtherPixelFormatsGive516AndLeaveNoTexture) {
  for (const FX_PixelFormat format :
       {FX_PixelFormat_INVALID, FX_PixelFormat(0), FX_FOURCC_LE('f', 'x', '0', '8')}) {
    TestWorld input(8, 4, 2, 16);
    const Upload upload = RunUpload(format, input);
    EXPECT_EQ(upload.error, FX_Err_MISSING_SUITE);
    EXPECT_EQ(upload.bytesPerPixel, kUntouched64);
    EXPECT_EQ(upload.glType, kUntouchedType);
    EXPECT_EQ(RowLengths(upload), std::vector<std::string>{});
    EXPECT_EQ(Count(upload, "glDeleteTextures"), 1);
    ExpectTextureGone(upload);
  }
  EXPECT_EQ(host_.pixelData8Calls + host_.pixelData16Calls + host_.iterateCalls, 0);
}

TEST_F(UploadTest, RefusedIterateSuiteGives516AndLeavesNoTexture) {
  host_.refuseIterateSuite = true;
  TestWorld input(32, 4, 2, 64);
  const Upload upload = RunUpload(FX_PixelFormat_ARGB128, input);
  EXPECT_EQ(upload.error, FX_Err_MISSING_SUITE);
  EXPECT_EQ(host_.iterateCalls, 0);
  ExpectTextureGone(upload);
}

TEST_F(UploadTest, FailingIterateGivesItsCodeBeforeAnyUnpackSetting) {
  host_.iterateResult = FX_Err_INTERRUPT_CANCEL;
  TestWorld input(32, 4, 3, 64);
  const Upload upload = RunUpload(FX_PixelFormat_ARGB128, input);
  EXPECT_EQ(upload.error, FX_Err_INTERRUPT_CANCEL);
  EXPECT_EQ(RowLengths(upload), std::vector<std::string>{});
  EXPECT_EQ(Count(upload, "glTexSubImage2D"), 0);
  ExpectTextureGone(upload);
}

struct AddressCase {
  const char* name;
  int bits;
  FX_Err result;
  bool givesAddress;
  FX_Err expected;
};

class PixelAddressTest : public UploadTest, public testing::WithParamInterface<AddressCase> {};

TEST_P(PixelAddressTest, NoAddressEndsTheUploadWithoutReading) {
  const AddressCase& c = GetParam();
  host_.pixelDataResult = c.result;
  host_.pixelDataGivesAddress = c.givesAddress;
  TestWorld input(c.bits, 4, 2, 4 * (c.bits == 8 ? 4 : 8));
  const Upload upload =
      RunUpload(c.bits == 8 ? FX_PixelFormat_ARGB32 : FX_PixelFormat_ARGB64, input);
  EXPECT_EQ(upload.error, c.expected);
  EXPECT_EQ(host_.pixelData8Calls + host_.pixelData16Calls, 1);
  EXPECT_EQ(Count(upload, "glTexSubImage2D"), 0);
  ExpectTextureGone(upload);
}

INSTANTIATE_TEST_SUITE_P(
    Upload, PixelAddressTest,
    testing::Values(
        AddressCase{"Argb_Failed", 8, FX_Err_BAD_CALLBACK_PARAM, true, FX_Err_BAD_CALLBACK_PARAM},
        AddressCase{"Argb_FailedNull", 8, FX_Err_BAD_CALLBACK_PARAM, false,
                    FX_Err_BAD_CALLBACK_PARAM},
        AddressCase{"Argb_SuccessNull", 8, FX_Err_NONE, false, FX_Err_OUT_OF_MEMORY},
        AddressCase{"Fx16_Failed", 16, FX_Err_BAD_CALLBACK_PARAM, true, FX_Err_BAD_CALLBACK_PARAM},
        AddressCase{"Fx16_SuccessNull", 16, FX_Err_NONE, false, FX_Err_OUT_OF_MEMORY}),
    [](const testing::TestParamInfo<AddressCase>& test) { return test.param.name; });

// A world whose rows cannot be read as laid out: refused with 6 and a
// message before the host is asked for a pixel and before any texture.
struct RowsCase {
  const char* name;
  int bits;
  std::int32_t width;
  std::int32_t height;
  std::int32_t rowbytes;
};

class UnreadableRowsTest : public UploadTest, public testing::WithParamInterface<RowsCase> {};

FX_PixelFormat FormatOf(int bits) {
  return bits == 8    ? FX_PixelFormat_ARGB32
         : bits == 16 ? FX_PixelFormat_ARGB64
                      : FX_PixelFormat_ARGB128;
}

TEST_P(UnreadableRowsTest, RefusedBeforeAnyRead) {
  const RowsCase& c = GetParam();
  TestWorld input(c.bits, 4, 4, 4 * 16);  // memory enough; the record tells otherwise
  input.world()->width = c.width;
  input.world()->height = c.height;
  input.world()->rowbytes = c.rowbytes;
  const Upload upload = RunUpload(FormatOf(c.bits), input);
  EXPECT_EQ(upload.error, FX_Err_BAD_CALLBACK_PARAM);
  EXPECT_EQ(host_.pixelData8Calls + host_.pixelData16Calls + host_.iterateCalls, 0);
  EXPECT_EQ(upload.calls.size(), 0u) << "no texture made, nothing read";
  EXPECT_EQ(upload.bytesPerPixel, kUntouched64);
  EXPECT_TRUE(host_.outData()->out_flags & FX_OutFlag_DISPLAY_ERROR_MESSAGE);
  EXPECT_EQ(host_.printFormats.size(), 1u);
  const std::string message = host_.outData()->return_msg;
  EXPECT_NE(message.find("rows of " + std::to_string(c.rowbytes) + " bytes"), std::string::npos)
      << message;
}

INSTANTIATE_TEST_SUITE_P(
    Upload, UnreadableRowsTest,
    testing::Values(RowsCase{"Argb_Negative", 8, 4, 2, -16},
                    RowsCase{"Argb_OnePixelShort", 8, 4, 2, 12}, RowsCase{"Argb_Zero", 8, 4, 2, 0},
                    RowsCase{"Argb_OneRowShort", 8, 4, 1, 15},
                    RowsCase{"Fx16_Negative", 16, 3, 3, -24},
                    RowsCase{"Fx16_OneByteShort", 16, 3, 3, 23},
                    RowsCase{"Fx32_Negative", 32, 2, 2, -32}, RowsCase{"Fx32_Short", 32, 2, 2, 16},
                    RowsCase{"Argb_NegativeWidth", 8, -4, 2, 16},
                    RowsCase{"Fx16_NegativeHeight", 16, 3, -1, 24},
                    RowsCase{"Argb_LowestRowBytes", 8, 4, 2, INT32_MIN}),
    [](const testing::TestParamInfo<RowsCase>& test) { return test.param.name; });

// A world of no width or no height has nothing to read: an empty texture,
// no pixel asked of the host, no texel submitted, whatever its row bytes
// and even without pixel memory.
TEST_F(UploadTest, EmptyWorldReadsNothingAndIsNoFailure) {
  for (const int bits : {8, 16, 32}) {
    for (const auto& [width, height, rowbytes] :
         {std::tuple{0, 0, 0}, std::tuple{0, 3, -8}, std::tuple{3, 0, 0}, std::tuple{3, 0, 4}}) {
      SCOPED_TRACE(testing::Message()
                   << bits << " bits, " << width << "x" << height << ", rows of " << rowbytes);
      TestWorld input(bits, 1, 1, 16);
      input.world()->width = width;
      input.world()->height = height;
      input.world()->rowbytes = rowbytes;
      input.world()->data = nullptr;
      const Upload upload = RunUpload(FormatOf(bits), input);
      ASSERT_EQ(upload.error, FX_Err_NONE);
      EXPECT_NE(upload.texture, 0u);
      EXPECT_EQ(Count(upload, "glTexSubImage2D"), 0);
      EXPECT_EQ(TextureInteger(upload.texture, GL_TEXTURE_WIDTH, true), width);
      EXPECT_EQ(BoundTexture2D(), 0u);
      EXPECT_EQ(GlInteger(GL_UNPACK_ROW_LENGTH), 0);
      glDeleteTextures(1, &upload.texture);
    }
  }
  EXPECT_EQ(host_.pixelData8Calls + host_.pixelData16Calls + host_.iterateCalls, 0);
  EXPECT_EQ(host_.outData()->out_flags, 0);
}

TEST(FloatPixelCopies, StagingIndexIsRowTimesWorldWidthPlusColumn) {
  FX_EffectWorld world{};
  world.width = 3;
  world.height = 2;
  std::vector<FX_PixelFloat> buffer(6, FX_PixelFloat{0, 0, 0, 0});
  FloatCopyTarget target{buffer.data(), &world};

  FX_PixelFloat in{1, 2, 3, 4};
  FX_PixelFloat untouched{9, 9, 9, 9};
  EXPECT_EQ(CopyFloatPixelToBuffer(&target, 2, 1, &in, &untouched), FX_Err_NONE);
  EXPECT_EQ(buffer[5].alpha, 1);
  EXPECT_EQ(buffer[5].blue, 4);
  EXPECT_EQ(untouched.alpha, 9);

  FX_PixelFloat out{0, 0, 0, 0};
  EXPECT_EQ(CopyBufferToFloatPixel(&target, 2, 1, nullptr, &out), FX_Err_NONE);
  EXPECT_EQ(out.green, 3);
}

}  // namespace
