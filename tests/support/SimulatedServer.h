// The world of the end-to-end tests around the real zor-simulator: starting it on a free loopback
// port, the server file by which the programs find it, and reading what the programs wrote.
#pragma once

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/ChildProcess.h"
#include "support/TempDir.h"

namespace zor::test {

// What a program run left: its exit status and its two outputs.
struct Outcome {
  int status = -1;
  std::string out;
  std::string err;
};

// The lines of a UTF-16LE text (the texts compared are ASCII; others read as '?'), without CR LF
// and byte-order mark.
inline std::vector<std::string> Utf16Lines(const std::string& bytes) {
  std::vector<std::string> lines(1);
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    const unsigned c = static_cast<unsigned char>(bytes[i]) |
                       static_cast<unsigned>(static_cast<unsigned char>(bytes[i + 1])) << 8;
    if (c == '\n') {
      lines.emplace_back();
    } else if (c != '\r' && c != 0xFEFF) {
      lines.back().push_back(c < 0x80 ? static_cast<char>(c) : '?');
    }
  }
  if (lines.back().empty()) lines.pop_back();  // behind the last line end
  return lines;
}

// Writes data/SRV-<name>.QRV below dir (UTF-16LE with byte-order mark): the server on the loopback
// port, and its partner when partnerPort is not 0.
inline void WriteServerFile(const TempDir& dir, const std::string& name, int port,
                            int partnerPort = 0) {
  const std::string address = "127.0.0.1:" + std::to_string(port);
  const std::string partner = partnerPort ? "127.0.0.1:" + std::to_string(partnerPort) : "";
  const std::string text = "[RdsServer]\r\nNetworkAddress=" + address +
                           "\r\n[ZorPartner]\r\nNetworkAddress=" + partner +
                           "\r\nIPAddress=" + (partnerPort ? "127.0.0.1" : "") +
                           "\r\n[LastConnected]\r\nNetworkAddress=" + address + "\r\n";
  std::string bytes = "\xFF\xFE";
  for (char c : text) {
    bytes.push_back(c);
    bytes.push_back('\0');
  }
  dir.Write("data/SRV-" + name + ".QRV", bytes);
}

// Starts the simulator of dir/<scenario> in the background, its report logs in dir/logs and its
// outputs in dir/<tag>.out and .err. The port it listens on (the one asked for, or a free one
// for 0), or 0 when it did not start within 10 s.
inline int StartSimulator(BackgroundShells& shells, const std::filesystem::path& simulator,
                          const TempDir& dir, const std::string& tag, const std::string& options,
                          const std::string& scenario = "scenario.txt", int port = 0) {
  const std::filesystem::path out = dir.path() / (tag + ".out");
  shells.Start("exec " + ShellQuote(simulator.string()) + " --scenario " +
               ShellQuote(dir.str() + "/" + scenario) + " --host 127.0.0.1 --port " +
               std::to_string(port) + " --report-dir " + ShellQuote(dir.str() + "/logs") + " " +
               options + " >" + ShellQuote(out.string()) + " 2>" +
               ShellQuote(dir.str() + "/" + tag + ".err"));
  if (!WaitForText(out, "\n", std::chrono::seconds(10))) return 0;
  const std::string line = TempDir::Read(out);
  const std::size_t at = line.find("listening on ");
  return at == std::string::npos ? 0 : std::atoi(line.c_str() + at + 13);
}

}  // namespace zor::test
