// Server answers set in advance for the loaders, with every question recorded and an abort that
// strikes at a chosen question.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "foundation/String.h"
#include "serverdata/ServerQuestions.h"

namespace zor::test {

// A status other than 0 is a failure. value reaches the caller only together with status 0.
struct Reply {
  std::int32_t status = 0;
  std::string bytes;                  // text, list or raw answer
  std::optional<std::int32_t> value;  // written back when set
};

inline Reply Answer(std::string bytes, std::optional<std::int32_t> value = std::nullopt) {
  return Reply{0, std::move(bytes), value};
}
inline Reply Number(std::int32_t value) {
  return Reply{0, std::string(), value};
}
inline Reply Failure(std::int32_t status) {
  return Reply{status, std::string(), std::nullopt};
}

// One record per question asked. size is the answer room offered: 2 for numbers, 64 for dates,
// entries times width for lists.
struct Question {
  std::int32_t operation = 0;
  std::int32_t parameter1 = 0;
  std::int32_t parameter2 = 0;
  std::int32_t valueIn = 0;
  std::uint32_t size = 0;

  bool operator==(const Question&) const = default;
};

class ScriptedQuestions final : public ServerQuestions {
 public:
  // Key for a reply that answers every first parameter. A reply set for the exact parameter is
  // looked up first.
  static constexpr std::int32_t kAnyParameter = -99999;

  // The reply to an operation with that first parameter (or with any first parameter).
  void Set(std::int32_t operation, Reply reply, std::int32_t parameter1 = kAnyParameter) {
    // Setting the same operation and parameter again replaces the earlier reply.
    replies_[{operation, parameter1}] = std::move(reply);
  }

  // The connection is aborted while question number `n` (from 1) is asked: that question and
  // every later one answer 0 with nothing, as after a refused reconnection.
  void AbortAtQuestion(std::size_t n) { abortAt_ = n; }

  // Every question is recorded, also those asked after the abort.
  std::vector<Question> asked;
  bool aborted = false;
  std::uint32_t ownId = 0;
  // SendsWide is true only for the operations added here.
  std::set<std::int32_t> wideOperations;
  DateTimeValue firstLoad;

  std::vector<std::int32_t> Operations() const {
    std::vector<std::int32_t> ops;
    for (const Question& q : asked) ops.push_back(q.operation);
    return ops;
  }

  bool Aborted() const override { return aborted; }
  std::uint32_t OwnConnectionId() const override { return ownId; }
  bool SendsWide(std::int32_t operation) const override {
    return wideOperations.count(operation) != 0;
  }
  // The reference lets a loader store the date of its first load here and find it on the next
  // load.
  DateTimeValue& FirstLicenseLoad() override { return firstLoad; }

  std::int32_t QueryNumber(std::int32_t operation, std::int32_t* value, std::int32_t p1,
                           std::int32_t p2) override {
    // The caller's value goes along as valueIn, or 0 without a pointer. Numbers offer 2.
    const Reply r = Ask(operation, p1, p2, value ? *value : 0, 2);
    if (r.status == 0 && r.value && value) *value = *r.value;
    return r.status;
  }
  std::int32_t QueryText(std::int32_t operation, String& text, std::uint32_t size, std::int32_t p1,
                         std::int32_t p2) override {
    const Reply r = Ask(operation, p1, p2, 0, size);
    // A failed question leaves the text empty rather than unchanged.
    text = r.status == 0 ? FromUtf8(r.bytes) : String();
    return r.status;
  }
  std::int32_t QueryBytes(std::int32_t operation, std::uint32_t size, std::string_view& bytes,
                          std::int32_t* value, std::int32_t p1, std::int32_t p2) override {
    const Reply r = Ask(operation, p1, p2, value ? *value : 0, size);
    if (r.status == 0 && r.value && value) *value = *r.value;
    if (r.status != 0) {
      bytes = std::string_view();
      return r.status;
    }
    // As in the exchange buffer: the answer, its NUL, and whatever an earlier answer left.
    buffer_ = r.bytes + std::string(1, '\0') + "0100FFFF0001000200030004000500060007";
    bytes = buffer_;
    return 0;
  }
  std::int32_t QueryList(std::int32_t operation, CHexString& list, std::uint32_t entries,
                         std::int32_t p1, std::int32_t p2) override {
    // The size offered is the entry count times the list's width, so 128 entries of width 2 offer
    // 256.
    const Reply r = Ask(operation, p1, p2, 0, entries * static_cast<std::uint32_t>(list.Width()));
    // A failure sets the list to empty text.
    list.SetText(r.status == 0 ? r.bytes : std::string());
    return r.status;
  }
  std::int32_t QueryDate(std::int32_t operation, DateTimeValue& date, std::int32_t p1,
                         std::int32_t p2) override {
    const Reply r = Ask(operation, p1, p2, 0, 64);
    // An empty answer or a failure leaves date as it was.
    if (r.status == 0 && !r.bytes.empty()) date = ParseServerDateTime(FromUtf8(r.bytes));
    return r.status;
  }
  std::int32_t QueryItemList(std::int32_t operation, CHexString& pairs) override {
    return QueryList(operation, pairs, 128, 0, 0);
  }
  std::int32_t QueryPacketList(CHexString& pairs) override {
    // Always asked as 1501 with 128 entries. Two zero entries are appended after the answer,
    // whether it failed or not.
    const std::int32_t status = QueryList(1501, pairs, 128, 0, 0);
    pairs.Append(0);
    pairs.Append(0);
    return status;
  }
  std::int32_t QueryItemCounter(std::int32_t operation, std::int32_t item, std::int32_t packet,
                                std::int32_t* value) override {
    // The item goes as first parameter and the packet as second.
    return QueryNumber(operation, value, item, packet);
  }

 private:
  Reply Ask(std::int32_t operation, std::int32_t p1, std::int32_t p2, std::int32_t valueIn,
            std::uint32_t size) {
    asked.push_back({operation, p1, p2, valueIn, size});
    // The count starts at 1: with n 3, two questions get their replies and the third sets aborted.
    // Once set, aborted stays true, as it does when set from outside.
    if (abortAt_ != 0 && asked.size() >= abortAt_) aborted = true;
    // An aborted question gets a default Reply: status 0, no bytes, no value, so callers see
    // success with nothing in it.
    if (aborted) return Reply();
    auto it = replies_.find({operation, p1});
    if (it == replies_.end()) it = replies_.find({operation, kAnyParameter});
    // An operation without a reply fails with 1001.
    return it != replies_.end() ? it->second : Failure(1001);
  }

  // Keyed by operation and first parameter only, so the second parameter never picks a reply.
  std::map<std::pair<std::int32_t, std::int32_t>, Reply> replies_;
  std::size_t abortAt_ = 0;
  std::string buffer_;
};

}  // namespace zor::test
