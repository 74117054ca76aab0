// A helper thread lowers its own priority, and only its own.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <thread>

#include "platform/ThreadPriority.h"

namespace zor::platform {
namespace {

// On Linux, getpriority with PRIO_PROCESS and a thread id reads that one thread's nice value,
// which lets the test tell the helper from the main thread.
int PriorityOf(pid_t thread) {
  return getpriority(PRIO_PROCESS, static_cast<id_t>(thread));
}

TEST(ThreadPriority, AHelperLowersItsOwnPriorityAlone) {
  const int before = PriorityOf(gettid());
  int helperBefore = 0, helperAfter = 0;
  bool lowered = false;
  std::thread helper([&] {
    helperBefore = PriorityOf(gettid());
    lowered = LowerThisThreadsPriority(3);
    helperAfter = PriorityOf(gettid());
  });
  helper.join();
  ASSERT_TRUE(lowered);
  // Nice values stop at 19, so lowering by 3 from 18 gives 19, not 21.
  EXPECT_EQ(helperAfter, std::min(helperBefore + 3, 19));
  EXPECT_EQ(PriorityOf(gettid()), before);
}

}  // namespace
}  // namespace zor::platform
