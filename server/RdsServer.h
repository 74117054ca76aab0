// The client side of one connection to one ZOR server: chooses the interface generation, creates
// the server object with the right credentials, checks the server's version, logs on, and wraps
// every question in an operation with busy repetition, reconnection and failover.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

#include "foundation/DateTime.h"
#include "foundation/HexString.h"
#include "foundation/StatusCodes.h"
#include "foundation/String.h"
#include "platform/ComponentRuntime.h"
#include "platform/SecureString.h"
#include "server/ConnectionData.h"
#include "server/Sleeper.h"
#include "server/TransferText.h"

namespace zor {

// Operations sent as code + 10000 with texts in hexadecimal form while the wide-texts flag is set.
bool HasWideVariant(std::int32_t operation);

class CRdsServer {
 public:
  // Generation flags: exactly 2 is generation 1; 0x10 and 0x20 mark generations 2 and 3, 0x04
  // either of them.
  static constexpr std::uint32_t kGeneration1 = 0x02;
  static constexpr std::uint32_t kGeneration2 = 0x14;
  static constexpr std::uint32_t kGeneration3 = 0x24;
  static constexpr std::uint32_t kNewerGeneration = 0x04;

  static constexpr std::uint32_t kPlainClientKind = 12;
  static constexpr std::uint32_t kMonitorClientKind = 22;

  static constexpr std::uint32_t kBusyPauseMs = 100;
  static constexpr std::uint32_t kSlowPauseMs = 700;
  static constexpr std::uint32_t kBufferBlock = 512;
  // The largest answer fetched again in a larger buffer; a server naming more is refused with 12
  // rather than trusted with an allocation of any size.
  static constexpr std::uint32_t kMaxAnswerBytes = 16u * 1024u * 1024u;

  // The proxy's own status codes.
  static constexpr std::int32_t kVersionMismatch = 1020;
  static constexpr std::int32_t kIdentityNotAccepted = 1022;
  static constexpr std::int32_t kNoAddress = 1913;
  static constexpr std::int32_t kNoTypeLibrary = 1934;
  static constexpr std::int32_t kRuntimeDisabled = 1941;
  static constexpr std::int32_t kNoGenerationLogOn = 2503;
  static constexpr std::int32_t kNoGenerationCall = 2504;
  static constexpr std::int32_t kNoGenerationLogOff = 2505;
  static constexpr std::int32_t kNoGenerationRelease = 2506;
  static constexpr std::int32_t kNoConnectionRecord = 2507;

  // Message ids of the failing step.
  static constexpr std::uint32_t kStepVersion = 1023;
  static constexpr std::uint32_t kStepCall = 1025;
  static constexpr std::uint32_t kStepCreate = 1026;
  static constexpr std::uint32_t kStepLogOn = 1027;
  static constexpr std::uint32_t kStepLogOff = 1028;
  static constexpr std::uint32_t kStepRelease = 1943;

  struct StatusRecord {
    std::int32_t code = 0;
    bool transportFailure = false;
    std::uint32_t messageId = 0;
    bool genericFailure = false;
  };

  enum class Pace { Normal, Slow };

  CRdsServer();
  virtual ~CRdsServer();
  CRdsServer(const CRdsServer&) = delete;
  CRdsServer& operator=(const CRdsServer&) = delete;

  // The log-on sequence: keeps the names, builds the identity texts once, opens the connection
  // and logs on. 0, or the failure.
  std::int32_t Connect(const String& serverFilePath, const String& displayName,
                       const String& applicationName, const String& clientVersion,
                       const String& extraIdentity);
  // Chooses the generation, reads the server file, creates the server object and checks the
  // server's version. On false the status record says why.
  bool OpenConnection();
  std::int32_t LogOnSession(bool& loggedOn);
  // Logs off when logged on and releases the server object; the owner then destroys the proxy.
  void CloseConnection();
  StatusRecord GetStatus() const { return status_; }

  // One operation with busy repetition, reconnection and failover. Without input, the server
  // answers into the exchange buffer, offered *size bytes; *size becomes the answer's size (never
  // more than was offered). With input, those bytes are sent. After a failed output operation the
  // buffer holds an empty answer.
  std::int32_t Execute(std::int32_t operation, std::int32_t parameter1, std::int32_t parameter2,
                       std::int32_t* value, const std::string_view* input, std::uint32_t* size,
                       Pace pace = Pace::Normal);

  // The exchange buffer: the last answer, NUL-terminated within Capacity(). Valid until the next
  // operation.
  const char* Answer() const;
  std::uint32_t BufferCapacity() const { return capacity_; }

  // Up to `maxLines` answers to the report stream's line question `operation` for `stream`, in one
  // call where the server offers that, appended to `lines` as QueryBytes hands them out with
  // `size`. False when the server does not offer it or the call did not go through whole: the
  // caller then goes on one line per call, which meets any failure as such a call meets it.
  bool ReadReportLines(std::int32_t operation, std::uint32_t size, std::int32_t stream,
                       std::uint32_t maxLines, platform::ReportLineBatch& lines);

  // Typed operations. Each returns the status of Execute.
  std::int32_t QueryNumber(std::int32_t operation, std::int32_t* value, std::int32_t parameter1 = 0,
                           std::int32_t parameter2 = 0);
  // size: bytes offered, 64 or 128 (more for the failover questions). value: in-out, optional.
  std::int32_t QueryText(std::int32_t operation, String& text, std::uint32_t size = 64,
                         std::int32_t parameter1 = 0, std::int32_t parameter2 = 0,
                         std::int32_t* value = nullptr);
  // The answer's bytes, valid until the next operation.
  std::int32_t QueryBytes(std::int32_t operation, std::uint32_t size, std::string_view& bytes,
                          std::int32_t* value = nullptr, std::int32_t parameter1 = 0,
                          std::int32_t parameter2 = 0);
  // An answer of `entries` entries of the list's width.
  std::int32_t QueryList(std::int32_t operation, CHexString& list, std::uint32_t entries,
                         std::int32_t parameter1 = 0, std::int32_t parameter2 = 0,
                         std::int32_t* value = nullptr);
  // The date is set only when the server answers a value above 0 (local time).
  std::int32_t QueryDate(std::int32_t operation, DateTimeValue& date, std::int32_t parameter1 = 0,
                         std::int32_t parameter2 = 0);
  // Operation 1411, or 1410 when the server answers 1001; an empty answer leaves the date.
  std::int32_t QueryStartTime(DateTimeValue& date);
  std::int32_t QueryVersionText(String& text);
  std::int32_t SendBytes(std::int32_t operation, std::string_view bytes,
                         std::int32_t* value = nullptr, std::int32_t parameter1 = 0,
                         std::int32_t parameter2 = 0);

  // License list questions, whose codes and answers depend on the generation.
  // The code sent for a license question: + 500 below 1500 on generations 2 and 3.
  std::int32_t LicenseOperation(std::int32_t operation) const;
  // 1011 (systems) or 1021 (modules): pairs (item number, packet number).
  std::int32_t QueryItemList(std::int32_t operation, CHexString& pairs);
  // 1159 or 1160 for a user's connection number: the item numbers; the packet number of the
  // first entry goes to *packet.
  std::int32_t QueryUserLicenses(std::int32_t operation, std::int32_t userNumber, CHexString& list,
                                 std::int32_t* packet);
  // 1501: pairs (packet number, flag), always ending with the pair (0, 0).
  std::int32_t QueryPacketList(CHexString& pairs);
  // The counters 1041 to 1058 of an item in a packet.
  std::int32_t QueryItemCounter(std::int32_t operation, std::int32_t item, std::int32_t packet,
                                std::int32_t* value);

  // Asks a generation 3 server for its failover role and rewrites the server file to match.
  std::int32_t RefreshFailover();
  // The address a connection record takes when its server is named `name` by the other one of
  // the pair: `known` unless the name is another server that resolves on this computer.
  String FailoverAddress(const String& known, const String& name) const;

  // State.
  std::uint32_t SessionId() const { return sessionId_; }
  bool LoggedOn() const { return loggedOn_; }
  bool WideTexts() const { return wideTexts_; }
  std::uint32_t GenerationFlags() const { return generationFlags_; }
  // 1, 2 or 3; 0 when none is selected.
  int Generation() const;
  std::uint32_t ClientKind() const { return clientKind_; }
  std::int32_t BusyRetries() const { return busyRetries_; }
  const String& DisplayName() const { return displayName_; }
  const String& ServerFilePath() const { return serverFilePath_; }
  const String& VersionText() const { return versionText_; }
  const String& RequiredVersionText() const { return requiredVersionText_; }
  const TransferText& ClientIdentity() const { return clientIdentity_; }
  const TransferText& UserName() const { return userName_; }
  const TransferText& DomainName() const { return domainName_; }
  const TransferText& SecondIdentity() const { return secondIdentity_; }
  const TransferText& ApplicationName() const { return applicationName_; }
  CConnectionData* CurrentRecord() const { return current_; }
  CConnectionData* PrimaryRecord() const { return primary_.get(); }
  CConnectionData* PartnerRecord() const { return partner_.get(); }
  bool HasServerObject() const { return server_ != nullptr; }

  // Pauses of busy repetition (tests give one that only counts).
  void SetSleeper(Sleeper* sleeper) { sleeper_ = sleeper ? sleeper : &SystemSleeper(); }
  // Whether a server address can be resolved; by default the in-process host table, then DNS.
  void SetResolver(std::function<bool(StringView)> resolver);

  virtual bool IsSilent() const { return false; }

 protected:
  explicit CRdsServer(std::uint32_t clientKind);

  // A non-zero result aborts the call with that status.
  virtual std::int32_t BeforeCall(bool force);
  virtual void OnServerLost();
  virtual std::int32_t AfterLogOn();
  // Makes the server object again after a transport failure; reconnected tells whether it
  // succeeded.
  virtual std::int32_t Reconnect(bool& reconnected) = 0;
  // Credentials for a server computer that refused the anonymous connection. 0 with domain, user
  // and password filled; kStatusGivenUp when the user gave up (or the prompt failed) and that was
  // shown, which the connection then fails with; otherwise the reason there are none, and the
  // refused access stands.
  virtual std::int32_t PromptCredentials(String& domain, String& user,
                                         platform::SecureString& password,
                                         const String& target) = 0;
  // True once operations are to answer empty without asking the server.
  virtual bool OperationsAbandoned() const { return false; }

  // Creates the server object of the current generation for the current record and checks the
  // server's version; false with the status record set on failure.
  bool CreateAndCheck();
  // Operation 1170 straight to the server object, with busy repetition only.
  std::int32_t ReleaseUserCall(std::int32_t userNumber);
  // After a reconnection outside a call: operations go on without a session, as they do after one
  // inside a call.
  void ForgetSession() { sessionId_ = 0; }

 private:
  class CheckingScope;

  std::int32_t OpenConnectionImpl();
  std::int32_t LogOnSessionImpl(bool& loggedOn, bool mayFollowPartner);
  std::int32_t ExecuteImpl(std::int32_t operation, std::int32_t parameter1, std::int32_t parameter2,
                           std::int32_t* value, const std::string_view* input, std::uint32_t* size,
                           Pace pace);
  bool CreateAndCheckGeneration(int generation, platform::HRESULT& creation);
  platform::HRESULT CreateServerObject(CConnectionData& record, int generation);
  platform::HRESULT Activate(CConnectionData& record, int generation,
                             std::shared_ptr<platform::IZorLicenseServer>& object);
  std::int32_t CheckGeneration3();
  // Sends the second identity with its NUL; lengthAsParameter puts that length in parameter 1.
  std::int32_t SendIdentity(std::int32_t operation, bool lengthAsParameter, std::int32_t* value,
                            Pace pace);
  void ReleaseInterface();

  // One call of the server, no repetition.
  std::int32_t GenericCall(std::int32_t operation, std::int32_t parameter1, std::int32_t parameter2,
                           std::int32_t* value, std::uint32_t* size, std::uint32_t stepId);
  std::int32_t CallWithOutput(std::int32_t operation, std::int32_t parameter1,
                              std::int32_t parameter2, std::int32_t* value, std::uint32_t* size,
                              Pace pace);
  std::int32_t CallWithInput(std::int32_t operation, std::int32_t parameter1,
                             std::int32_t parameter2, std::int32_t* value, std::string_view input,
                             Pace pace);
  std::int32_t LogOnCall();
  std::int32_t LogOffCall();
  // One call of the remote server, call(&status) giving the transport's result: a transport
  // that throws counts as an unreachable server. The outcome becomes the status of the step;
  // false when the call got no answer.
  template <typename Call>
  bool RemoteCall(std::uint32_t stepId, Call call);
  template <typename Call>
  std::int32_t RepeatWhileBusy(Call call, std::uint32_t pauseMs, std::int64_t repeats);

  bool EnsureBuffer(std::uint32_t bytes);
  bool PrepareOutput(std::uint32_t offered);
  void ClearAnswer();
  void SetStatus(std::int32_t code, bool transport, std::uint32_t stepId);
  // The code and offered size that go out for an operation, with the wide variant applied.
  std::int32_t WireOperation(std::int32_t operation) const;
  std::uint32_t WireSize(std::int32_t operation, std::uint32_t size) const;
  String AnswerText(bool hexForm) const;
  bool IsCurrentPartner() const { return current_ != nullptr && current_ == partner_.get(); }
  void WriteFailoverFile(const String& primary, const String* lastConnected, const String& partner,
                         const String& partnerIp);

  std::uint32_t sessionId_ = 0;
  StatusRecord status_;
  String versionText_;
  String requiredVersionText_;
  String displayName_;
  String serverFilePath_;
  String clientVersion_;
  TransferText applicationName_;
  TransferText userName_;
  TransferText domainName_;
  TransferText secondIdentity_;
  TransferText clientIdentity_;
  TransferText clientVersionText_;
  bool loggedOn_ = false;
  bool wideTexts_ = false;
  std::uint32_t generationFlags_ = 0;
  std::unique_ptr<CConnectionData> primary_;
  std::unique_ptr<CConnectionData> partner_;
  CConnectionData* current_ = nullptr;
  std::uint32_t clientKind_;
  std::unique_ptr<std::uint8_t[]> buffer_;
  std::uint32_t capacity_ = 0;
  std::int32_t busyRetries_;
  std::shared_ptr<platform::IZorLicenseServer> server_;
  Sleeper* sleeper_;
  std::function<bool(StringView)> resolver_;
  // While the server object is made and checked, a failure fails the try instead of starting a
  // reconnection inside the reconnection.
  int checking_ = 0;
};

}  // namespace zor
