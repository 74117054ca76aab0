/*
 * Keeps credential records in arrival order and searches them newest first, so a later record for
 * a server hides an earlier one. Also splits typed user names and builds store target names.
 */
#include "server/ZorCredentialData.h"

#include "foundation/Format.h"

namespace zor {

void CZorCredentialList::Append(CZorCredentialData record) {
  records_.push_back(std::make_unique<CZorCredentialData>(std::move(record)));
}

const CZorCredentialData* CZorCredentialList::FindLast(StringView target) const {
  for (auto it = records_.rbegin(); it != records_.rend(); ++it) {
    if (EqualsNoCase((*it)->target, target)) return it->get();
  }
  return nullptr;
}

bool SplitUserText(StringView userText, StringView target, String& domain, String& user) {
  // The first separator present, in this order, decides: "corp\bob" gives domain corp and user
  // bob, while "bob@corp" gives user bob and domain corp.
  for (const char16_t separator : {u'\\', u'@', u'.'}) {
    const std::size_t at = userText.find(separator);
    if (at == StringView::npos) continue;
    const StringView before = userText.substr(0, at);
    const StringView after = userText.substr(at + 1);
    if (separator == u'\\') {
      domain.assign(before);
      user.assign(after);
    } else {
      user.assign(before);
      domain.assign(after);
    }
    return true;
  }
  const std::size_t dot = target.find(u'.');
  if (target.empty() || dot == StringView::npos || dot + 1 >= target.size()) return false;
  const char16_t next = target[dot + 1];
  if (next >= u'0' && next <= u'9') return false;  // an IP address names no domain
  user.assign(userText);
  domain.assign(target.substr(dot + 1));
  return true;
}

String CredentialTargetName(StringView address) {
  return Format(u"TALVO_%s", address);
}

}  // namespace zor
