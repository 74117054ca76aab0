/*
 * Turns error codes into English message text from two fixed tables, with strerror_r for errno
 * values. SystemErrorText treats a negative code as a 32-bit component result: first an exact
 * entry of kResults, then a result wrapping a system error, looked up in kWin32Errors by
 * Win32ErrorText; zero and positive codes go to the C library. An unknown code gives an empty
 * String.
 */
#include "platform/SystemErrorText.h"

#include <string.h>

#include <iterator>

namespace zor::platform {
namespace {

struct ErrorText {
  std::uint32_t code;
  const char16_t* text;
};

// The system errors that the component runtime, the network and the files give the monitor.
constexpr ErrorText kWin32Errors[] = {
    {2, u"The system cannot find the file specified."},
    {3, u"The system cannot find the path specified."},
    {5, u"Access is denied."},
    {6, u"The handle is invalid."},
    {8, u"Not enough memory resources are available to process this command."},
    {14, u"Not enough memory resources are available to complete this operation."},
    {53, u"The network path was not found."},
    {87, u"The parameter is incorrect."},
    {1225, u"The remote computer refused the network connection."},
    {1231, u"The network location cannot be reached."},
    {1326, u"The user name or password is incorrect."},
    {1460, u"This operation returned because the timeout period expired."},
    {1717, u"The interface is unknown."},
    {1722, u"The RPC server is unavailable."},
    {1726, u"The remote procedure call failed."},
    {1727, u"The remote procedure call failed and did not execute."},
    {1753, u"There are no more endpoints available from the endpoint mapper."},
};

// Results of the component runtime that do not wrap a system error.
constexpr ErrorText kResults[] = {
    {0x8000FFFFu, u"Catastrophic failure"},
    {0x80004001u, u"Not implemented"},
    {0x80004002u, u"No such interface supported"},
    {0x80004003u, u"Invalid pointer"},
    {0x80004004u, u"Operation aborted"},
    {0x80004005u, u"Unspecified error"},
    {0x80040154u, u"Class not registered"},
    {0x80010105u, u"The server threw an exception."},
    {0x80010106u, u"Cannot change thread mode after it is set."},
    {0x80010108u, u"The object invoked has disconnected from its clients."},
    {0x80010119u,
     u"Security must be initialized before any interfaces are marshalled or unmarshalled. It "
     u"cannot be changed once initialized."},
    {0x8001011Fu, u"This operation returned because the timeout period expired."},
    {0x80080005u, u"Server execution failed"},
    {0x80090325u, u"The certificate chain was issued by an authority that is not trusted."},
};

const char16_t* Find(const ErrorText* begin, const ErrorText* end, std::uint32_t code) {
  // A linear scan; the first entry of the code wins, and an absent code gives nullptr.
  for (const ErrorText* e = begin; e != end; ++e) {
    if (e->code == code) return e->text;
  }
  return nullptr;
}

// The two strerror_r of the C libraries: the GNU one answers a pointer, the XSI one a status.
[[maybe_unused]] const char* ErrnoText(const char* result, const char*) {
  // The GNU form may answer a static string of its own rather than the buffer.
  return result;
}
[[maybe_unused]] const char* ErrnoText(int result, const char* buffer) {
  return result == 0 ? buffer : nullptr;
}

}  // namespace

String Win32ErrorText(std::uint32_t error) {
  const char16_t* text = Find(std::begin(kWin32Errors), std::end(kWin32Errors), error);
  return text ? String(text) : String();
}

String SystemErrorText(std::int32_t error) {
  if (error < 0) {
    const auto result = static_cast<std::uint32_t>(error);
    if (const char16_t* text = Find(std::begin(kResults), std::end(kResults), result)) return text;
    // A result whose upper half is 0x8007 carries a system error in its low 16 bits: 0x80070005
    // gives Win32ErrorText(5), "Access is denied."
    if ((result & 0xFFFF0000u) == 0x80070000u) return Win32ErrorText(result & 0xFFFFu);
    return String();
  }
  char buffer[256] = {};
  const char* text = ErrnoText(strerror_r(error, buffer, sizeof buffer), buffer);
  // The C library's text is in the local encoding, hence FromLocal; a failed call gives an empty
  // String.
  return text ? FromLocal(text) : String();
}

}  // namespace zor::platform
