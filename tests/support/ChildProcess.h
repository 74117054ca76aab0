// Running the built programs from tests: where they lie, a child process with its standard output
// on a pipe, shell commands in the background that end with the test, and waits that are always
// bounded.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/TempDir.h"

extern char** environ;

namespace zor::test {

// A program of the build: in bin/ of the build directory the test program belongs to. Empty when
// it is not built.
inline std::filesystem::path BuiltProgram(const std::string& name) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::path dir = fs::read_symlink("/proc/self/exe", ec).parent_path();
  for (int up = 0; up < 4 && !dir.empty(); ++up, dir = dir.parent_path()) {
    if (fs::exists(dir / "bin" / name)) return dir / "bin" / name;
  }
  return {};
}

// The text as one word of the shell.
inline std::string ShellQuote(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// Runs a shell command to its end: its exit status, or -1 when it ended by a signal or did not run.
// The command bounds its own time (timeout(1)) where the program might hang.
inline int RunShell(const std::string& command) {
  const int raw = std::system(command.c_str());
  return raw != -1 && WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

// True once the file holds the text, false when the time ran out first.
inline bool WaitForText(const std::filesystem::path& file, const std::string& text,
                        std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (TempDir::Read(file).find(text) == std::string::npos) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

// A child process with its standard output on a pipe and its standard error in a file (or, without
// one, the test's own). It is killed when the object goes.
class ChildProcess {
 public:
  ChildProcess(const std::filesystem::path& program, const std::vector<std::string>& arguments,
               const std::filesystem::path& errorFile = {})
      : errorFile_(errorFile) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    if (!errorFile.empty()) {
      posix_spawn_file_actions_addopen(&actions, 2, errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                       0644);
    }
    std::vector<std::string> all{program.string()};
    all.insert(all.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (::posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    output_ = fds[0];
  }
  ~ChildProcess() {
    Kill();
    if (output_ >= 0) ::close(output_);
  }
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // The first line of standard output that starts with prefix; none when the process ended or
  // the time ran out first.
  std::optional<std::string> WaitForLine(const std::string& prefix,
                                         std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (true) {
      std::size_t eol;
      while ((eol = pending_.find('\n')) != std::string::npos) {
        std::string line = pending_.substr(0, eol);
        pending_.erase(0, eol + 1);
        if (line.rfind(prefix, 0) == 0) return line;
      }
      if (!ReadMore(deadline)) return std::nullopt;
    }
  }

  // Reads standard output to its end and reaps the process: its exit code, or -1 when it did not
  // end in time (it is killed then) or ended by a signal.
  int Finish(std::chrono::milliseconds timeout, std::string* output = nullptr) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (ReadMore(deadline)) {
    }
    if (output != nullptr) *output = pending_;
    if (pid_ <= 0) return -1;
    if (!eof_) {
      Kill();
      return -1;
    }
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  pid_t Pid() const { return pid_; }

  void Signal(int signal) {
    if (pid_ > 0) ::kill(pid_, signal);
  }

  void Kill() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

  std::string ErrorOutput() const { return TempDir::Read(errorFile_); }

 private:
  // False at the end of the output or when the deadline passed.
  bool ReadMore(std::chrono::steady_clock::time_point deadline) {
    if (output_ < 0 || eof_) return false;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd p{output_, POLLIN, 0};
    const int ready = ::poll(&p, 1, static_cast<int>(left.count()));
    if (ready <= 0) return ready < 0 && errno == EINTR;
    char chunk[512];
    const ssize_t n = ::read(output_, chunk, sizeof chunk);
    if (n <= 0) {
      eof_ = n == 0 || errno != EINTR;
      return !eof_;
    }
    pending_.append(chunk, static_cast<std::size_t>(n));
    return true;
  }

  pid_t pid_ = -1;
  int output_ = -1;
  bool eof_ = false;
  std::string pending_;
  std::filesystem::path errorFile_;
};

// Shell commands run in the background, their output where the command sends it. Every one still
// running is ended when the object goes.
class BackgroundShells {
 public:
  BackgroundShells() = default;
  ~BackgroundShells() {
    while (!children_.empty()) Stop(children_.back());
  }
  BackgroundShells(const BackgroundShells&) = delete;
  BackgroundShells& operator=(const BackgroundShells&) = delete;

  // The process of `sh -c command`, or -1 when it did not start.
  pid_t Start(const std::string& command) {
    const char* argv[] = {"/bin/sh", "-c", command.c_str(), nullptr};
    pid_t pid = -1;
    if (::posix_spawn(&pid, "/bin/sh", nullptr, nullptr, const_cast<char**>(argv), environ) != 0) {
      return -1;
    }
    children_.push_back(pid);
    return pid;
  }

  // Ends the process (and the program the shell runs with exec) and collects it.
  void Stop(pid_t pid) {
    if (pid <= 0) return;
    ::kill(pid, SIGTERM);
    if (Wait(pid, std::chrono::seconds(5)) == -1) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
    }
    std::erase(children_, pid);
  }

  // Waits for the process to end by itself: its exit status (128 + the signal for one that was
  // killed), -1 when it did not end within the time (it still runs), -2 when it is no child.
  int Wait(pid_t pid, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    int raw = 0;
    while (true) {
      const pid_t r = ::waitpid(pid, &raw, WNOHANG);
      if (r == pid) {
        std::erase(children_, pid);
        return WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
      }
      if (r < 0) {
        std::erase(children_, pid);
        return -2;
      }
      if (std::chrono::steady_clock::now() > end) return -1;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }

  // How many run, and the one started last; -1 when none.
  std::size_t Count() const { return children_.size(); }
  pid_t Last() const { return children_.empty() ? -1 : children_.back(); }

 private:
  std::vector<pid_t> children_;
};

}  // namespace zor::test
