// Who and where the process runs: the account and computer names and the terminal session.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zor::platform {

// Each name is empty when the host cannot tell it.
class HostAccount {
 public:
  virtual ~HostAccount() = default;

  // The account name of the process; "DOMAIN\user" where the host's accounts come from a domain.
  virtual std::u16string SamUserName() = 0;
  // The short computer name: the host name without its domain.
  virtual std::u16string ComputerName() = 0;
  // The DNS domain of the computer: its fully qualified name without the first label.
  virtual std::u16string DnsDomain() = 0;
  // The login session of the process, so that users sharing one computer tell apart; 0 where
  // the system keeps no session number.
  virtual std::uint32_t SessionNumber() = 0;
};

// The POSIX names unless a test installed another.
HostAccount& SystemHostAccount();
// Installs an account source for the whole process (tests); nullptr restores the POSIX one.
void SetSystemHostAccount(HostAccount* account);

// The login session's number: the audit session id (the text of /proc/self/sessionid) when the
// kernel keeps one, else XDG_SESSION_ID when it is a number; 0 when neither tells one.
std::uint32_t LoginSessionNumber(std::string_view auditSessionId, std::string_view xdgSessionId);

// "host.example.com" -> "host"; a name without "." stays whole.
std::string_view HostLabel(std::string_view hostName);
// "host.example.com" -> "example.com"; empty without a domain. A closing "." of a rooted name
// is not part of the domain.
std::string_view HostDomain(std::string_view hostName);

}  // namespace zor::platform
