// A ZOR server object with answers set in advance, and a host that serves it in process: what the
// proxy tests run against.
#pragma once

#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/String.h"
#include "platform/ComponentRuntime.h"
#include "platform/CredentialStore.h"
#include "server/Sleeper.h"

namespace zor::test {

using platform::HRESULT;

// One scripted reply. A non-S_OK hr is returned as it stands, with nothing written back.
struct ScriptedAnswer {
  HRESULT hr = platform::S_OK;
  std::int32_t status = 0;
  std::optional<std::int32_t> value;  // written back when set
  std::string bytes;                  // the answer, followed by a NUL where it fits
  std::optional<std::uint32_t> size;  // the size reported; bytes + NUL when not set
  bool nul = true;                    // false: no NUL behind the bytes, the buffer as it came
};

// A reply with S_OK, a nonzero status and no bytes; Status is the same builder under another name.
inline ScriptedAnswer Busy(std::int32_t code = 1398) {
  ScriptedAnswer a;
  a.status = code;
  return a;
}
inline ScriptedAnswer Status(std::int32_t code) {
  return Busy(code);
}
inline ScriptedAnswer Hr(HRESULT hr) {
  ScriptedAnswer a;
  a.hr = hr;
  return a;
}
inline ScriptedAnswer Text(std::string bytes, std::optional<std::int32_t> value = std::nullopt) {
  ScriptedAnswer a;
  a.bytes = std::move(bytes);
  a.value = value;
  return a;
}
inline ScriptedAnswer Value(std::int32_t value) {
  ScriptedAnswer a;
  a.value = value;
  return a;
}

// One Call or CallGen1 as received: valueIn is *value before the answer overwrote it, and offered
// is the *size passed in (the buffer length for CallGen1).
struct CallRecord {
  std::uint32_t session = 0;
  std::int32_t operation = 0;
  std::int32_t parameter1 = 0;
  std::int32_t parameter2 = 0;
  std::int32_t valueIn = 0;
  std::uint32_t offered = 0;
  std::string input;  // the offered bytes as they arrived
};

// LogOnGen12 records clientKind 0 and an empty domainName, since that entry point takes neither.
struct LogOnRecord {
  std::uint32_t clientKind = 0;
  std::string clientIdentity, userName, domainName, applicationName, applicationVersion;
};

// Its generation decides which entry points answer: LogOn and GetVersion only on 3, LogOnGen12 on
// any other, Call on any but 1, CallGen1 only on 1. The rest return E_NOTIMPL and record nothing.
// LogOff answers on every generation.
class ScriptedZorServer final : public platform::IZorLicenseServer {
 public:
  explicit ScriptedZorServer(int generation) : generation_(generation) {}

  // Answers of an operation in order; the last one stays.
  void Script(std::int32_t operation, std::vector<ScriptedAnswer> answers) {
    // Replaces any earlier script of the operation. Passing an empty vector leaves the operation
    // unscripted, so Next gives its defaults.
    script_[operation] = std::deque<ScriptedAnswer>(answers.begin(), answers.end());
  }
  // Logon, version and logoff are kept under the negative keys below, so they share script_ with
  // real operation numbers.
  void ScriptLogOn(std::vector<ScriptedAnswer> answers) { Script(kLogOn, std::move(answers)); }
  void ScriptVersion(std::vector<ScriptedAnswer> answers) { Script(kVersion, std::move(answers)); }

  std::vector<CallRecord> calls;
  std::vector<LogOnRecord> logOns;
  std::vector<std::uint32_t> logOffs;
  int versionQuestions = 0;
  // The session id a logon hands out when its status is 0.
  std::uint32_t nextSession = 77;

  int Count(std::int32_t operation) const {
    int n = 0;
    for (const auto& c : calls) n += c.operation == operation;
    return n;
  }
  // The most recent call of the operation, or nullptr if there was none.
  const CallRecord* Last(std::int32_t operation) const {
    for (auto it = calls.rbegin(); it != calls.rend(); ++it) {
      if (it->operation == operation) return &*it;
    }
    return nullptr;
  }

  HRESULT LogOn(std::uint32_t clientKind, std::string_view clientIdentity,
                std::string_view userName, std::string_view domainName,
                std::string_view applicationName, std::string_view applicationVersion,
                std::uint32_t* sessionId, std::int32_t* status) override {
    if (generation_ != 3) return platform::E_NOTIMPL;
    logOns.push_back({clientKind, std::string(clientIdentity), std::string(userName),
                      std::string(domainName), std::string(applicationName),
                      std::string(applicationVersion)});
    return AnswerLogOn(sessionId, status);
  }
  HRESULT LogOnGen12(std::string_view clientIdentity, std::string_view userName,
                     std::string_view applicationName, std::string_view applicationVersion,
                     std::uint32_t* sessionId, std::int32_t* status) override {
    if (generation_ == 3) return platform::E_NOTIMPL;
    logOns.push_back({0, std::string(clientIdentity), std::string(userName), std::string(),
                      std::string(applicationName), std::string(applicationVersion)});
    return AnswerLogOn(sessionId, status);
  }
  HRESULT LogOff(std::uint32_t sessionId, std::int32_t* status) override {
    // Recorded before the answer is taken. Only the answer's status is used, so LogOff returns
    // S_OK even when a different hr is scripted.
    logOffs.push_back(sessionId);
    *status = Next(kLogOff).status;
    return platform::S_OK;
  }
  HRESULT Call(std::uint32_t sessionId, std::int32_t operation, std::int32_t parameter1,
               std::int32_t parameter2, std::int32_t* value, std::span<std::uint8_t> buffer,
               std::uint32_t* size, std::int32_t* status) override {
    if (generation_ == 1) return platform::E_NOTIMPL;
    // The call is recorded before the answer, so one that fails with a scripted hr still counts.
    // input holds the whole buffer, not just the bytes up to a NUL.
    calls.push_back({sessionId, operation, parameter1, parameter2, *value, *size,
                     std::string(reinterpret_cast<const char*>(buffer.data()), buffer.size())});
    const ScriptedAnswer a = Next(operation);
    if (a.hr != platform::S_OK) return a.hr;
    Write(a, buffer);
    if (a.value) *value = *a.value;
    *size = a.size ? *a.size : static_cast<std::uint32_t>(a.bytes.size() + 1);
    // An answer with no bytes and no explicit size, such as Value or Busy, reports a size of 0.
    if (a.bytes.empty() && !a.size) *size = 0;
    *status = a.status;
    return platform::S_OK;
  }
  HRESULT CallGen1(std::uint32_t sessionId, std::int32_t operation, std::int32_t parameter1,
                   std::int32_t* value, std::span<std::uint8_t> buffer, std::int32_t,
                   std::int32_t* status) override {
    if (generation_ != 1) return platform::E_NOTIMPL;
    // This generation has no second parameter and no size. The trailing int32 is ignored.
    calls.push_back({sessionId, operation, parameter1, 0, *value,
                     static_cast<std::uint32_t>(buffer.size()),
                     std::string(reinterpret_cast<const char*>(buffer.data()), buffer.size())});
    const ScriptedAnswer a = Next(operation);
    if (a.hr != platform::S_OK) return a.hr;
    Write(a, buffer);
    if (a.value) *value = *a.value;
    *status = a.status;
    return platform::S_OK;
  }
  HRESULT GetVersion(std::uint32_t* version, std::int32_t* status) override {
    if (generation_ != 3) return platform::E_NOTIMPL;
    ++versionQuestions;
    const ScriptedAnswer a = Next(kVersion);
    if (a.hr != platform::S_OK) return a.hr;
    *version = static_cast<std::uint32_t>(a.value.value_or(0x7104));
    *status = a.status;
    return platform::S_OK;
  }

 private:
  static constexpr std::int32_t kLogOn = -1;
  static constexpr std::int32_t kVersion = -2;
  static constexpr std::int32_t kLogOff = -3;

  // Returns the front of the queue and pops it only while more remain, so the last answer repeats.
  // With Script(op, {Busy(), Text("x")}), the first call is busy and every later one gets "x".
  ScriptedAnswer Next(std::int32_t key) {
    auto it = script_.find(key);
    if (it == script_.end() || it->second.empty()) {
      // Not scripted: a version check that passes and an identity that is accepted.
      if (key == 3015 || key == 13015) return Value(1);
      // Generation 1 gets 0x0503 here, and every other generation gets 0x0601.
      if (key == 3001) return Value(generation_ == 1 ? 0x0503 : 0x0601);
      return ScriptedAnswer();
    }
    ScriptedAnswer a = it->second.front();
    if (it->second.size() > 1) it->second.pop_front();
    return a;
  }
  // A failing hr leaves both outputs untouched. A nonzero status gives session 0.
  HRESULT AnswerLogOn(std::uint32_t* sessionId, std::int32_t* status) {
    const ScriptedAnswer a = Next(kLogOn);
    if (a.hr != platform::S_OK) return a.hr;
    *status = a.status;
    *sessionId = a.status == 0 ? nextSession : 0;
    return platform::S_OK;
  }
  // Copies as many bytes as fit and adds a NUL only if room is left. Text("abcd") into a 4-byte
  // buffer copies all four with no NUL, while Call still reports a size of 5.
  static void Write(const ScriptedAnswer& a, std::span<std::uint8_t> buffer) {
    const std::size_t n = std::min(a.bytes.size(), buffer.size());
    if (n > 0) std::memcpy(buffer.data(), a.bytes.data(), n);
    if (a.nul && n < buffer.size()) buffer[n] = 0;
  }

  int generation_;
  std::map<std::int32_t, std::deque<ScriptedAnswer>> script_;
};

struct ActivationRecord {
  int generation = 0;
  bool withIdentity = false;
  String user, domain, password;
};

// A server computer: the generations it offers, activation failures on demand, and an identity
// it may insist on.
class ScriptedHost final : public platform::IComponentHost {
 public:
  // Keyed by generation. Serve replaces an earlier server of the same generation.
  std::map<int, std::shared_ptr<ScriptedZorServer>> servers;
  std::map<int, std::deque<HRESULT>> failures;       // the next activations of a generation fail so
  std::optional<ActivationRecord> requiredIdentity;  // user, domain and password it accepts
  std::vector<ActivationRecord> activations;

  std::shared_ptr<ScriptedZorServer> Serve(int generation) {
    auto server = std::make_shared<ScriptedZorServer>(generation);
    servers[generation] = server;
    return server;
  }

  // Every request is recorded first, even one that fails. A queued failure comes before the
  // identity check, and both come before the server lookup, which gives REGDB_E_CLASSNOTREG for a
  // generation with no server.
  HRESULT Activate(const platform::ActivationRequest& request,
                   std::shared_ptr<platform::IZorLicenseServer>* object) override {
    ActivationRecord record;
    record.generation = platform::GenerationOfClass(request.classId);
    if (request.identity) {
      record.withIdentity = true;
      record.user = request.identity->user;
      record.domain = request.identity->domain;
      record.password = request.identity->password;
    }
    activations.push_back(record);
    // operator[] adds an empty queue for a generation with no failures, so the check below falls
    // through.
    auto& queue = failures[record.generation];
    if (!queue.empty()) {
      const HRESULT hr = queue.front();
      queue.pop_front();
      return hr;
    }
    // All three credentials must match exactly, and a request without an identity is refused
    // whenever one is required.
    if (requiredIdentity && (!record.withIdentity || record.user != requiredIdentity->user ||
                             record.domain != requiredIdentity->domain ||
                             record.password != requiredIdentity->password)) {
      return platform::E_ACCESSDENIED;
    }
    auto it = servers.find(record.generation);
    if (it == servers.end()) return platform::REGDB_E_CLASSNOTREG;
    *object = it->second;
    return platform::S_OK;
  }
};

// Pauses that only count.
class CountingSleeper final : public Sleeper {
 public:
  std::vector<std::uint32_t> pauses;
  void SleepMs(std::uint32_t milliseconds) override { pauses.push_back(milliseconds); }
  // How many recorded pauses lasted exactly this many milliseconds.
  int Count(std::uint32_t milliseconds) const {
    int n = 0;
    for (auto p : pauses) n += p == milliseconds;
    return n;
  }
};

// The credential store in memory, with a failing write on demand.
class FakeCredentialStore final : public platform::CredentialStore {
 public:
  std::vector<platform::StoredCredential> entries;
  std::int32_t writeError = 0;
  int enumerations = 0;

  std::int32_t Write(const platform::StoredCredential& credential) override {
    // A set writeError fails every write and leaves entries unchanged.
    if (writeError != 0) return writeError;
    // An entry whose target name matches ignoring case is overwritten in place; otherwise the
    // credential is appended.
    for (auto& e : entries) {
      if (EqualsNoCase(e.targetName, credential.targetName)) {
        e = credential;
        return 0;
      }
    }
    entries.push_back(credential);
    return 0;
  }
  // Counts each call, clears out first, and keeps the entries that
  // platform::MatchesCredentialFilter accepts for the filter.
  std::int32_t Enumerate(StringView filter, std::vector<platform::StoredCredential>& out) override {
    ++enumerations;
    out.clear();
    for (const auto& e : entries) {
      if (platform::MatchesCredentialFilter(filter, e.targetName)) out.push_back(e);
    }
    return 0;
  }
};

// Installs the store for its lifetime and sets the system store to null on destruction, so any
// store installed earlier is not put back. Copying is deleted so the store is cleared only once.
class ScopedCredentialStore {
 public:
  explicit ScopedCredentialStore(platform::CredentialStore& store) {
    platform::SetSystemCredentialStore(&store);
  }
  ~ScopedCredentialStore() { platform::SetSystemCredentialStore(nullptr); }
  ScopedCredentialStore(const ScopedCredentialStore&) = delete;
  ScopedCredentialStore& operator=(const ScopedCredentialStore&) = delete;
};

}  // namespace zor::test
