// Fault injection over the file seam, as SQLite tests its OS layer: a piece of work is run once
// for every file call it makes, with that call failed (or that call and every later one, as on a
// full disk or a pulled drive), and each outcome is checked.
#pragma once

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "platform/FaultyFileSystem.h"
#include "platform/FileSystem.h"

namespace zor::test {

// One run of the sweep: which call was failed and what the work saw fail.
struct FileFault {
  int call = 0;                     // the first call failed, counted from 1 within the work
  bool persistent = false;          // every call from `call` on failed
  bool reached = false;             // the work made that many calls; false for the last, clean run
  int error = 0;                    // the errno every failed call returned
  std::vector<std::string> failed;  // the names of the calls that failed, in order

  bool Failed(const std::string& name) const {
    for (const std::string& f : failed) {
      if (f == name) return true;
    }
    return false;
  }
};

class FileFaultSweep {
 public:
  static constexpr int kMaxCalls = 5000;

  FileFaultSweep() : faulty_(platform::HostFileSystem()) {
    platform::SetSystemFileSystem(&faulty_);
  }
  ~FileFaultSweep() { platform::SetSystemFileSystem(nullptr); }
  FileFaultSweep(const FileFaultSweep&) = delete;
  FileFaultSweep& operator=(const FileFaultSweep&) = delete;

  // For call = 1, 2, ...: prepare() sets the scene with nothing failing, work() runs with the
  // failure armed, check(fault) judges the outcome with nothing failing. Ends after the first run
  // that no failure reached and returns how many calls that run made.
  template <typename Prepare, typename Work, typename Check>
  int Run(bool persistent, Prepare prepare, Work work, Check check) {
    const int error = persistent ? ENOSPC : EIO;
    for (int call = 1; call <= kMaxCalls; ++call) {
      faulty_.ClearFailures();
      prepare();
      const int before = faulty_.Calls();
      if (persistent) {
        faulty_.FailFromCall(call, error);
      } else {
        faulty_.FailNthCall(call, error);
      }
      work();
      faulty_.ClearFailures();
      const int made = faulty_.Calls() - before;
      FileFault fault;
      fault.call = call;
      fault.persistent = persistent;
      fault.reached = made >= call;
      fault.error = error;
      const auto& log = faulty_.Log();
      for (int i = before + call - 1; i < before + made && (persistent || i == before + call - 1);
           ++i) {
        fault.failed.push_back(log[static_cast<std::size_t>(i)]);
      }
      {
        SCOPED_TRACE(testing::Message()
                     << (persistent ? "every call from call " : "call ") << call << " failed ("
                     << (fault.failed.empty() ? std::string("none reached") : fault.failed[0])
                     << ")");
        check(fault);
      }
      if (!fault.reached) return made;
      if (testing::Test::HasFatalFailure()) return made;
    }
    ADD_FAILURE() << "the work never ran without a failure";
    return kMaxCalls;
  }

  platform::FaultyFileSystem& Faulty() { return faulty_; }

 private:
  platform::FaultyFileSystem faulty_;
};

}  // namespace zor::test
