// The loaders' questions answered by the monitor's server proxy.
#pragma once

#include "server/MonitorRdsServer.h"
#include "serverdata/ServerQuestions.h"

namespace zor {

// Keep one per connected proxy: it remembers the connection's first license load, which tells
// later loads whether the server's licenses changed since.
class CRdsServerQuestions final : public ServerQuestions {
 public:
  // Adapts one connected monitor proxy to the loaders' question interface. It holds a reference to
  // the proxy, not ownership, so the proxy must outlive it. The abort state, connection id and
  // wide-text choice are read live from the proxy on each call. The first license load is kept in
  // this object, so its lifetime has to match the connection's.
  explicit CRdsServerQuestions(CMonitorRdsServer& server) : server_(server) {}

  CMonitorRdsServer& Server() const { return server_; }

  // Any nonzero abort state counts as aborted.
  bool Aborted() const override { return server_.AbortState() != 0; }
  std::uint32_t OwnConnectionId() const override { return server_.SessionId(); }
  // Both must hold: the connection sends wide texts, and the operation has a wide variant.
  bool SendsWide(std::int32_t operation) const override {
    return server_.WideTexts() && HasWideVariant(operation);
  }
  // A mutable reference, so loaders record the first load in place and later loads compare against
  // it.
  DateTimeValue& FirstLicenseLoad() override { return firstLicenseLoad_; }

  std::int32_t QueryNumber(std::int32_t operation, std::int32_t* value, std::int32_t parameter1,
                           std::int32_t parameter2) override;
  std::int32_t QueryText(std::int32_t operation, String& text, std::uint32_t size,
                         std::int32_t parameter1, std::int32_t parameter2) override;
  std::int32_t QueryBytes(std::int32_t operation, std::uint32_t size, std::string_view& bytes,
                          std::int32_t* value, std::int32_t parameter1,
                          std::int32_t parameter2) override;
  std::int32_t QueryList(std::int32_t operation, CHexString& list, std::uint32_t entries,
                         std::int32_t parameter1, std::int32_t parameter2) override;
  std::int32_t QueryDate(std::int32_t operation, DateTimeValue& date, std::int32_t parameter1,
                         std::int32_t parameter2) override;
  std::int32_t QueryItemList(std::int32_t operation, CHexString& pairs) override;
  std::int32_t QueryPacketList(CHexString& pairs) override;
  std::int32_t QueryItemCounter(std::int32_t operation, std::int32_t item, std::int32_t packet,
                                std::int32_t* value) override;

 private:
  // Not owned; it must stay valid for this object's whole lifetime.
  CMonitorRdsServer& server_;
  DateTimeValue firstLicenseLoad_;
};

}  // namespace zor
