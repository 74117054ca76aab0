// A column's value filter, its pattern compiled once for the whole report.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>

#include "foundation/String.h"
#include "reporting/ReportingCtrl.h"
#include "reporting/pattern/ERegExpression.h"

namespace zor {

class CReportColumnFilter {
 public:
  CReportColumnFilter() = default;
  // May throw std::bad_alloc.
  explicit CReportColumnFilter(const CReportingCtrl& column);

  bool HasFilter() const { return !text_.empty(); }
  bool IsNumeric() const { return numeric_; }
  const String& Text() const { return text_; }

  // The pattern found in the text, case-insensitively; true without a filter. A pattern that
  // does not compile matches nothing.
  bool MatchText(const String& text) const;
  // The numeric filter's pieces and ranges; true without a filter.
  bool MatchValue(std::int32_t value) const;
  // The numeric test when the filter is numeric, else the pattern on the text.
  bool Match(std::int32_t value, const String& text) const {
    return numeric_ ? MatchValue(value) : MatchText(text);
  }

 private:
  // A column holds few distinct texts (users, bundles, states) over many rows: the pattern's
  // answer for a text seen before is looked up, up to kAnswersKept texts.
  static constexpr std::size_t kAnswersKept = 1 << 14;
  struct TextHash {
    using is_transparent = void;
    std::size_t operator()(StringView text) const { return std::hash<StringView>()(text); }
  };
  struct TextEqual {
    using is_transparent = void;
    bool operator()(StringView a, StringView b) const { return a == b; }
  };

  String text_;
  bool numeric_ = false;
  std::shared_ptr<const ERegExpression> pattern_;
  mutable std::unordered_map<String, bool, TextHash, TextEqual> answers_;
};

}  // namespace zor
