// The rules every settings store keeps, run against the file store and the in-memory fake.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/FileRegistry.h"
#include "platform/MemoryRegistry.h"
#include "platform/Registry.h"
#include "support/TempDir.h"

namespace zor::platform {
namespace {

// The TempDir member is declared first, so it is constructed before the FileRegistry that is given
// its path and destroyed after it.
struct FileStore {
  test::TempDir dir;
  FileRegistry registry{dir.str()};
};

// Both stores name their member registry, so the fixture reaches either one through the same
// expression.
struct MemoryStore {
  MemoryRegistry registry;
};

template <typename Store>
class RegistryTest : public testing::Test {
 protected:
  // Each test runs once per store type, and reg() hands out that store's registry through the
  // shared Registry interface.
  Registry& reg() { return store_.registry; }

  long SetText(std::u16string_view path, std::u16string_view name, std::u16string text) {
    RegValue v;
    v.type = RegType::String;
    v.text = std::move(text);
    return reg().SetValue(Hive::CurrentUser, path, name, v);
  }
  long SetDword(std::u16string_view path, std::u16string_view name, std::uint32_t d) {
    RegValue v;
    v.type = RegType::Dword;
    v.dword = d;
    return reg().SetValue(Hive::CurrentUser, path, name, v);
  }
  // Collects value names by index, starting at 0, until EnumValue returns anything other than
  // kRegOk. A missing key and a key without values therefore both give an empty list.
  std::vector<std::u16string> Names(std::u16string_view path) {
    std::vector<std::u16string> names;
    std::u16string name;
    for (std::uint32_t i = 0; reg().EnumValue(Hive::CurrentUser, path, i, name) == kRegOk; ++i) {
      names.push_back(name);
    }
    return names;
  }

  Store store_;
};

using Stores = testing::Types<FileStore, MemoryStore>;
// Names the typed instances File and Memory in the test output.
class StoreNames {
 public:
  template <typename T>
  static std::string GetName(int) {
    return std::is_same_v<T, FileStore> ? "File" : "Memory";
  }
};
TYPED_TEST_SUITE(RegistryTest, Stores, StoreNames);

// CreateKey makes every missing parent. Lookups then ignore case and a trailing or doubled
// backslash, and the empty path opens the hive's root. A key whose name is only a prefix of a real
// one, such as TALV, is not found.
TYPED_TEST(RegistryTest, KeysExistWithTheirParents) {
  Registry& reg = this->reg();
  EXPECT_EQ(reg.OpenKey(Hive::CurrentUser, u"Software\\TALVO"), kRegNotFound);
  ASSERT_EQ(reg.CreateKey(Hive::CurrentUser, u"Software\\TALVO\\ZorTools\\ZorMonitor\\"), kRegOk);
  for (auto path : {u"Software", u"Software\\TALVO\\", u"software\\talvo\\zortools",
                    u"SOFTWARE\\\\TALVO\\ZorTools\\ZorMonitor\\", u""}) {
    EXPECT_EQ(reg.OpenKey(Hive::CurrentUser, path), kRegOk) << testing::PrintToString(path);
  }
  EXPECT_EQ(reg.OpenKey(Hive::CurrentUser, u"Software\\TALVO\\ZorTools\\Other"), kRegNotFound);
  EXPECT_EQ(reg.OpenKey(Hive::CurrentUser, u"Software\\TALV"), kRegNotFound);
  // Each hive is its own tree.
  EXPECT_EQ(reg.OpenKey(Hive::LocalMachine, u"Software"), kRegNotFound);
  EXPECT_EQ(reg.OpenKey(Hive::ClassesRoot, u"Software"), kRegNotFound);
  // A value can go into an implied parent.
  EXPECT_EQ(this->SetText(u"Software\\TALVO", u"v", u"x"), kRegOk);
  EXPECT_EQ(this->Names(u"software\\talvo"), std::vector<std::u16string>{u"v"});
}

// The second write spells the name in upper case and changes the type. It replaces the first value
// but keeps the spelling RefreshTime it was created with, while lookups in any case still find it.
TYPED_TEST(RegistryTest, NamesMatchWithoutCaseAndKeepTheirCase) {
  Registry& reg = this->reg();
  ASSERT_EQ(reg.CreateKey(Hive::CurrentUser, u"Software\\Mixed\\Case"), kRegOk);
  ASSERT_EQ(this->SetText(u"Software\\Mixed\\Case", u"RefreshTime", u"old"), kRegOk);
  ASSERT_EQ(this->SetDword(u"SOFTWARE\\mixed\\CASE", u"REFRESHTIME", 30), kRegOk);

  RegValue v;
  ASSERT_EQ(reg.QueryValue(Hive::CurrentUser, u"software\\MIXED\\case\\", u"refreshtime", v),
            kRegOk);
  EXPECT_EQ(v.type, RegType::Dword);
  EXPECT_EQ(v.dword, 30u);
  EXPECT_EQ(this->Names(u"Software\\Mixed\\Case"), std::vector<std::u16string>{u"RefreshTime"});
  ASSERT_EQ(reg.CreateKey(Hive::CurrentUser, u"software\\mixed\\case\\Child"), kRegOk);
  EXPECT_EQ(reg.OpenKey(Hive::CurrentUser, u"Software\\Mixed\\Case\\CHILD"), kRegOk);
}

// Replacing a value keeps its place, deleting removes it, and a new name goes to the end. Server2
// therefore lands last, not beside Server1. The empty name is the default value and is enumerated
// as an empty string.
TYPED_TEST(RegistryTest, ValuesKeepTheirOrder) {
  Registry& reg = this->reg();
  const auto key = u"Software\\TALVO\\ZorTools\\ZorMonitor";
  ASSERT_EQ(reg.CreateKey(Hive::CurrentUser, key), kRegOk);
  for (auto name : {u"Server", u"Server1", u"Server3", u"RefreshTime", u""}) {
    ASSERT_EQ(this->SetText(key, name, u"x"), kRegOk);
  }
  ASSERT_EQ(this->SetText(key, u"server1", u"replaced"), kRegOk);
  ASSERT_EQ(reg.DeleteValue(Hive::CurrentUser, key, u"SERVER"), kRegOk);
  ASSERT_EQ(this->SetText(key, u"Server2", u"new"), kRegOk);
  EXPECT_EQ(this->Names(key),
            (std::vector<std::u16string>{u"Server1", u"Server3", u"RefreshTime", u"", u"Server2"}));
  RegValue v;
  ASSERT_EQ(reg.QueryValue(Hive::CurrentUser, key, u"Server1", v), kRegOk);
  EXPECT_EQ(v.text, u"replaced");
}

// On a missing key every call reports kRegNotFound, SetValue included, since SetValue does not
// create the key. On an existing key a missing value gives kRegNotFound, and an index past the
// last value gives kRegNoMoreItems with the out-parameter left untouched.
TYPED_TEST(RegistryTest, MissingThingsAreReported) {
  Registry& reg = this->reg();
  RegValue v;
  std::u16string name = u"unchanged";
  EXPECT_EQ(reg.QueryValue(Hive::CurrentUser, u"No\\Key", u"v", v), kRegNotFound);
  EXPECT_EQ(this->SetText(u"No\\Key", u"v", u"x"), kRegNotFound);
  EXPECT_EQ(reg.DeleteValue(Hive::CurrentUser, u"No\\Key", u"v"), kRegNotFound);
  EXPECT_EQ(reg.EnumValue(Hive::CurrentUser, u"No\\Key", 0, name), kRegNotFound);
  EXPECT_EQ(reg.OpenKey(Hive::CurrentUser, u"No\\Key"), kRegNotFound);

  ASSERT_EQ(reg.CreateKey(Hive::CurrentUser, u"Key"), kRegOk);
  EXPECT_EQ(reg.QueryValue(Hive::CurrentUser, u"Key", u"v", v), kRegNotFound);
  EXPECT_EQ(reg.DeleteValue(Hive::CurrentUser, u"Key", u"v"), kRegNotFound);
  EXPECT_EQ(reg.EnumValue(Hive::CurrentUser, u"Key", 0, name), kRegNoMoreItems);
  ASSERT_EQ(this->SetDword(u"Key", u"v", 1), kRegOk);
  EXPECT_EQ(reg.EnumValue(Hive::CurrentUser, u"Key", 1, name), kRegNoMoreItems);
  EXPECT_EQ(name, u"unchanged");
  // A value name containing a line break is refused by both stores, not only by the file store.
  EXPECT_EQ(this->SetText(u"Key", u"two\nlines", u"x"), kRegInvalidParameter);
}

// The same value v is overwritten with each text in turn, so every write replaces the previous one
// and each read checks only the latest. The texts are an empty text, quotes with backslashes,
// non-ASCII letters including one that needs a surrogate pair, a CR LF pair, and a 4096-unit text.
TYPED_TEST(RegistryTest, TextsComeBackExactly) {
  Registry& reg = this->reg();
  ASSERT_EQ(reg.CreateKey(Hive::CurrentUser, u"K"), kRegOk);
  const std::u16string texts[] = {u"", u"\"quoted\" \\\\srv\\share\\", u"\u00e4\u20ac\U0001F600",
                                  u"line 1\r\nline 2", std::u16string(4096, u'x')};
  for (const auto& text : texts) {
    ASSERT_EQ(this->SetText(u"K", u"v", text), kRegOk);
    RegValue v;
    ASSERT_EQ(reg.QueryValue(Hive::CurrentUser, u"K", u"v", v), kRegOk);
    EXPECT_EQ(v.type, RegType::String);
    EXPECT_EQ(v.text, text);
  }
}

}  // namespace
}  // namespace zor::platform
