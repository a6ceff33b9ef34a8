/*
 * Drives the effect's About command through the host fixture and checks its text, its out-data and
 * the host calls it makes. An ordinary host identifier gets the formatted text through one
 * acquire, one sprintf and one release of the ANSI suite at version 1. The editor identifier gets
 * an untouched result and no suite use. An absent basic suite, a refused suite or a null suite
 * pointer each end with the missing-suite code and an empty message.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/integration/effect_host_fixture.h"

namespace {

namespace call = fxhost::call;

using AboutTest = EffectHostTest;

TEST_F(AboutTest, WritesNameVersionAndDescription) {
  const fxhost::CommandResult result = host().about();
  ASSERT_EQ(result.err, FX_Err_NONE);
  const std::string head = "Rurozera Snoozle, v1.0\rMischief Managed.\n";
  EXPECT_EQ(result.return_msg.substr(0, head.size()), head);
  EXPECT_EQ(result.return_msg.back(), '\n');
  // The whole message, with its trailing newline, must stay under the host's return-message limit.
  EXPECT_LT(result.return_msg.size(), static_cast<std::size_t>(FX_MAX_RETURN_MSG));
  EXPECT_EQ(result.out.out_flags, 0) << "the About text is no error message";
  // Calls keeps only these three functions from the log, so the expected vector proves that each
  // happens exactly once and in this order.
  EXPECT_EQ(
      Calls({call::kAcquireSuite, call::kSuiteSprintf, call::kReleaseSuite}),
      (std::vector<std::string>{std::string(call::kAcquireSuite), std::string(call::kSuiteSprintf),
                                std::string(call::kReleaseSuite)}));
  EXPECT_EQ(host().log().records_of(call::kAcquireSuite)[0].text, kFXANSISuite);
  EXPECT_EQ(host().log().records_of(call::kAcquireSuite)[0].arg("version"), 1);
}

TEST_F(AboutTest, EditorHostGetsNothing) {
  host().options().appl_id = FX_APPL_ID_EDITOR;
  const fxhost::CommandResult result = host().about();
  EXPECT_EQ(result.err, FX_Err_NONE);
  const FX_OutData zero{};
  EXPECT_EQ(std::memcmp(&result.out, &zero, sizeof(zero)), 0);
  // The log still holds this command's own entry-point record, so equality with that count means
  // nothing else was logged.
  EXPECT_EQ(host().log().size(), Count(call::kEntryPoint)) << "no suite acquired or released";
}

TEST_F(AboutTest, OtherHostIdentifiersGetTheText) {
  // Two big-endian identifiers, one little-endian identifier and zero all fall outside the editor
  // case and must get the text. The id is streamed so that a failure names which one.
  for (const std::uint32_t id : {FX_FOURCC_BE('F', 'X', 'T', 'K'), FX_FOURCC_BE('s', 'H', 'd', 'E'),
                                 FX_FOURCC_LE('E', 'd', 'H', 's'), 0u}) {
    host().options().appl_id = id;
    EXPECT_EQ(host().about().return_msg.rfind("Rurozera Snoozle, v1.0\r", 0), 0u) << id;
  }
}

TEST_F(AboutTest, NoBasicSuiteOrARefusedSuiteGives516AndNoText) {
  host().options().basic_suite = false;
  fxhost::CommandResult result = host().about();
  EXPECT_EQ(result.err, FX_Err_MISSING_SUITE);
  EXPECT_EQ(result.return_msg, "");

  host().options().basic_suite = true;
  // The basic suite is back on and the same host is reused, so only the refusal of this one suite
  // can cause the error.
  host().faults().refuse_suite(kFXANSISuite);
  result = host().about();
  EXPECT_EQ(result.err, FX_Err_MISSING_SUITE);
  EXPECT_EQ(result.return_msg, "");
  EXPECT_EQ(result.out.out_flags, 0);
}

TEST_F(AboutTest, NullSuiteGives516) {
  host().faults().null_result(call::kAcquireSuite, 1);
  const fxhost::CommandResult result = host().about();
  EXPECT_EQ(result.err, FX_Err_MISSING_SUITE);
  EXPECT_EQ(result.return_msg, "");
}

}  // namespace
