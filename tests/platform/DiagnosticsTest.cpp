/*
 * Tests the process-wide diagnostic output. WriteDiagnostic writes lines to standard error unless
 * a silent run is set or a sink is installed. The fixture resets both global settings after each
 * test so that they cannot leak into the next one.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/Diagnostics.h"
#include "platform/FileRegistry.h"
#include "support/TempDir.h"

namespace zor::platform {
namespace {

class DiagnosticsTest : public testing::Test {
 protected:
  void TearDown() override {
    SetDiagnosticsSilent(false);
    SetDiagnosticSink(nullptr);
  }
};

TEST_F(DiagnosticsTest, LinesGoToStandardErrorAndNowhereInASilentRun) {
  // Only "first" is captured, with a newline appended; "second", written after the switch to
  // silent, is dropped.
  testing::internal::CaptureStderr();
  WriteDiagnostic("first");
  SetDiagnosticsSilent(true);
  WriteDiagnostic("second");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "first\n");

  // A damaged settings file in a silent run: reported to nobody, and still left alone.
  test::TempDir dir;
  // The key header is left unterminated, so the file cannot be parsed.
  const std::string damaged = "Windows Registry Editor Version 5.00\n\n[Software\n";
  dir.Write("HKCU.reg", damaged);
  FileRegistry registry(dir.str());
  testing::internal::CaptureStderr();
  // Reading the damaged hive finds nothing, while creating a key refuses with kRegBadDb. The file
  // read back afterwards is unchanged, and no line was printed.
  EXPECT_EQ(registry.OpenKey(Hive::CurrentUser, u"Software"), kRegNotFound);
  EXPECT_EQ(registry.CreateKey(Hive::CurrentUser, u"Software"), kRegBadDb);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(test::TempDir::Read(dir.path() / "HKCU.reg"), damaged);
}

TEST_F(DiagnosticsTest, LinesFromSeveralThreadsArriveWhole) {
  std::vector<std::string> lines;
  // The sink pushes into a plain vector with no lock, so 400 lines arriving intact depends on
  // WriteDiagnostic handing the sink one line at a time.
  SetDiagnosticSink([&](std::string_view line) { lines.emplace_back(line); });
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([t] {
      for (int i = 0; i < 100; ++i) WriteDiagnostic("thread " + std::to_string(t));
    });
  }
  for (auto& thread : threads) thread.join();
  ASSERT_EQ(lines.size(), 400u);
  // rfind with position 0 checks that each line starts with "thread ", so no line was split or
  // merged.
  for (const std::string& line : lines) EXPECT_EQ(line.rfind("thread ", 0), 0u) << line;
}

}  // namespace
}  // namespace zor::platform
