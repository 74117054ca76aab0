// How many lines of the report stream one call asks for, watched and unwatched.
#include <gtest/gtest.h>

#include "reporting/StreamRunSize.h"

namespace zor::test {
namespace {

using namespace std::chrono_literals;

TEST(StreamRunSizeTest, AWatchedRunGrowsWithQuickAnswersAndShrinksWithSlowOnes) {
  StreamRunSize unwatched(16384, false);
  unwatched.Answered(5s, 1);
  EXPECT_EQ(unwatched.Lines(), 16384u) << "a run nobody watches asks for the most";

  StreamRunSize watched(16384, true);
  EXPECT_EQ(watched.Lines(), 1u) << "the first answer comes as soon as the server can give one";
  // A server answering 1.5 s a line: one line a call, so that Cancel is heard between lines.
  watched.Answered(1500ms, 1);
  EXPECT_EQ(watched.Lines(), 1u);
  // A far server whose every answer takes a quarter of a second: the runs grow all the same.
  StreamRunSize far(16384, true);
  for (int i = 0; i < 8; ++i) far.Answered(250ms, far.Lines());
  EXPECT_EQ(far.Lines(), 16384u);
  // A quick server: the runs grow in steps to the most.
  std::uint32_t steps = 0;
  while (watched.Lines() < 16384 && steps < 20) {
    watched.Answered(5ms, watched.Lines());
    ++steps;
  }
  EXPECT_EQ(watched.Lines(), 16384u);
  EXPECT_LE(steps, 8u);
  // A short run (the stream's end) and an answer neither quick nor slow change nothing.
  watched.Answered(5ms, 10);
  watched.Answered(1s, 16384);
  EXPECT_EQ(watched.Lines(), 16384u);
  // The server slows down: the runs shrink again.
  watched.Answered(3s, 16384);
  EXPECT_EQ(watched.Lines(), 4096u);
}

}  // namespace
}  // namespace zor::test
