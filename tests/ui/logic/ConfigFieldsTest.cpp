// The ten fields of the Configuration page from scripted server answers.
#include <gtest/gtest.h>

#include "platform/ResourceModule.h"
#include "serverdata/ScriptedQuestions.h"
#include "support/LanguageModules.h"
#include "ui/logic/ServerFacts.h"

namespace zor {
namespace {

using test::Answer;
using test::Failure;
using test::Number;

// The fixture loads the built en-US language module and scripts answers for eleven question codes.
// Code 8031 is scripted as failure 1001, so its field has to fall back to the number the test
// expects it to keep.
class ConfigFieldsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    int status = 0;
    module_ = platform::ResourceModule::Load(test::BuiltLanguageModule("en-US").string(), status);
    ASSERT_TRUE(module_) << status;
    server_.Set(3020, Answer("1.3.2024.7.0.0"));
    server_.Set(3013, Answer("Service"));
    server_.Set(3014, Answer("C:\\Licenses"));
    server_.Set(3017, Answer(""));
    server_.Set(1070, Number(0));
    server_.Set(1015, Number(12));
    server_.Set(8030, Number(60));
    server_.Set(8031, Failure(1001));
    server_.Set(8032, Number(14));
    server_.Set(1072, Number(5));
    server_.Set(1074, Number(1));
  }
  std::unique_ptr<platform::ResourceModule> module_;
  test::ScriptedQuestions server_;
};

TEST_F(ConfigFieldsTest, FieldsAsTheServerAnswers) {
  ConfigFields fields;
  // The second argument is the server generation, as the field comments call it. Generation 3
  // formats the date and time answer and shows an empty 3017 answer as "-".
  ASSERT_TRUE(LoadConfigFields(server_, 3, module_.get(), fields));
  EXPECT_EQ(fields[0], u"1. March 2024 / 07:00");  // TZ of the test is UTC
  EXPECT_EQ(fields[1], u"Service");
  EXPECT_EQ(fields[2], u"-");  // 3017 on generation 3, empty
  EXPECT_EQ(fields[3], u"unlimited");
  EXPECT_EQ(fields[4], u"12");
  EXPECT_EQ(fields[5], u"60 minutes");
  EXPECT_EQ(fields[6], u"60 minutes");  // failed: the number passed in stays
  EXPECT_EQ(fields[7], u"14 minutes");
  EXPECT_EQ(fields[8], u"5");
  EXPECT_EQ(fields[9], u"1 day");

  // Changing 1074 from 1 to 2 checks the plural form. Generation 2 shows the date text as it
  // arrives and takes field 2 from 3014 instead of 3017.
  server_.Set(1074, Number(2));
  ASSERT_TRUE(LoadConfigFields(server_, 2, module_.get(), fields));
  EXPECT_EQ(fields[0], u"1.3.2024.7.0.0");  // older generations: the text as it comes
  EXPECT_EQ(fields[2], u"C:\\Licenses");
  EXPECT_EQ(fields[9], u"2 days");
}

TEST_F(ConfigFieldsTest, AnAbortEmptiesEveryField) {
  // The abort comes in the middle of the eleven questions. The call returns false and clears every
  // field, including "old", which was there before the call.
  server_.AbortAtQuestion(5);
  ConfigFields fields;
  fields[0] = u"old";
  EXPECT_FALSE(LoadConfigFields(server_, 3, module_.get(), fields));
  for (const String& field : fields) EXPECT_TRUE(field.empty());
}

}  // namespace
}  // namespace zor
