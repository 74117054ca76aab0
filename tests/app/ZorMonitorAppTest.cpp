// The application's services that rest on the language module and the name table.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/ZorMonitorApp.h"
#include "platform/MemoryRegistry.h"
#include "support/LanguageModules.h"
#include "support/ScopedSystemRegistry.h"
#include "support/ScriptedUserInteraction.h"

namespace zor {
namespace {

class ZorMonitorAppTest : public testing::Test {
 protected:
  // Skips when the en-US module has not been built. Otherwise it hands the loaded module to the
  // manager with 1033 and 23, and ApplicationNameByKind reads 1033 back through LoadedLanguageId.
  void SetUp() override {
    const auto path = test::BuiltLanguageModule("en-US");
    if (path.empty() || !std::filesystem::exists(path)) GTEST_SKIP() << "not built: " << path;
    int status = 0;
    auto module = platform::LoadResourceModule(path.string(), status);
    ASSERT_NE(module, nullptr) << status;
    app_.Manager().SetResourceModule(std::move(module), 1033, 23);
  }

  CZorMonitorApp app_;
  platform::MemoryRegistry registry_;  // no installation: the name table is not there
  test::ScopedSystemRegistry installed_{registry_};
  test::ScriptedUserInteraction user_;
  // Routes shown messages into user_ for the fixture's life. Members are destroyed in reverse
  // order, so this scope ends before user_ does, just as installed_ ends before registry_.
  test::ScopedUserInteraction shown_{user_};
};

TEST_F(ZorMonitorAppTest, ApplicationNameByKind) {
  const String title = platform::LoadText(app_.ResourceModule(), 1055);
  ASSERT_FALSE(title.empty());
  EXPECT_EQ(app_.ApplicationName(1), title);
  // Kinds 0 and 2 both get the " x64" suffix; only kind 1 gives the bare title.
  EXPECT_EQ(app_.ApplicationName(0), title + u" x64");
  EXPECT_EQ(app_.ApplicationName(2), title + u" x64");
  EXPECT_EQ(app_.LoadedLanguageId(), 1033);
}

TEST_F(ZorMonitorAppTest, AMissingNameTableIsShownUnlessSilentAndNumbersStandIn) {
  app_.LoadNameTable(true);
  EXPECT_TRUE(user_.Shown().empty());

  // Only the non-silent load shows a message: exactly one, titled with the kind-1 name plus a
  // bracketed code, naming the table file. Without a table, system 3 reads "<System 3>".
  app_.LoadNameTable(false);
  ASSERT_EQ(user_.Shown().size(), 1u);
  EXPECT_EQ(user_.Shown()[0].title, app_.ApplicationName(1) + u" [QAV 11.10]");
  EXPECT_NE(user_.Shown()[0].text.find(u"'TalvoCommon.LIT'"), String::npos);
  EXPECT_EQ(app_.NameTable().SystemName(3), u"<System 3>");
}

}  // namespace
}  // namespace zor
