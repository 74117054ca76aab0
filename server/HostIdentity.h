// The identity of the local user and computer that the monitor shows and logs on with.
#pragma once

#include <cstdint>

#include "foundation/String.h"
#include "platform/HostAccount.h"

namespace zor {

struct AccountNames {
  String user;       // "???" when unknown
  String computer;   // NetBIOS-like short name; "???" when unknown
  String ntDomain;   // the domain part of a "DOMAIN\user" account name, else empty
  String dnsDomain;  // DNS domain of the computer, or empty
};

struct QualifiedNames {
  String user;
  String computer;
};

// Names longer than this many characters (terminator included) count as unreadable.
inline constexpr std::size_t kAccountNameBufferChars = 300;

AccountNames GetAccountNames(platform::HostAccount& host);
AccountNames GetAccountNames();  // of platform::SystemHostAccount()

// "user.dns.domain" and "computer.dns.domain" in a DNS domain; else "NT\user" and "NT\computer"
// with an NT domain; else the plain names.
QualifiedNames GetQualifiedNames(const AccountNames& names);
QualifiedNames GetQualifiedNames();

// The terminal session of this process, asked once and then kept for the process's life.
std::uint32_t TerminalSessionNumber();

}  // namespace zor
