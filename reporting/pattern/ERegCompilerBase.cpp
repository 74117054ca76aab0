#include "reporting/pattern/ERegCompilerBase.h"

namespace zor {
namespace {

bool IsRepeat(char16_t c) { return c == u'*' || c == u'+' || c == u'?'; }

// Characters that end a literal run: they start an atom of their own.
bool EndsRun(char16_t c) {
  switch (c) {
    case 0:
    case u'\n':
    case u'$':
    case u'(':
    case u')':
    case u'.':
    case u'[':
    case u'^':
    case u'|':
      return true;
    default:
      return false;
  }
}

}  // namespace

ERegCompilerBase::~ERegCompilerBase() = default;

bool ERegCompilerBase::Parse(const char16_t* pattern, int* flags) {
  *flags = 0;
  if (pattern == nullptr) return Fail(kERegNullPattern) != nullptr;
  parse_ = pattern;
  nextGroup_ = 1;
  return ParseExpression(false, flags) != nullptr;
}

char16_t* ERegCompilerBase::Fail(int code) {
  SetError(code);
  return nullptr;
}

// The top level, or the inside of a group: branches joined by "|", closed by CLOSE n or END.
char16_t* ERegCompilerBase::ParseExpression(bool paren, int* flags) {
  *flags = kHasWidth;
  char16_t* ret = nullptr;
  int group = 0;
  if (paren) {
    if (nextGroup_ >= kERegMaxGroups) return Fail(kERegTooManyGroups);
    group = nextGroup_++;
    ret = EmitNode(kERegOpen + group);
  }

  int branchFlags = 0;
  char16_t* branch = ParseBranch(&branchFlags);
  if (branch == nullptr) return nullptr;
  if (ret != nullptr) {
    LinkTail(ret, branch);
  } else {
    ret = branch;
  }
  if ((branchFlags & kHasWidth) == 0) *flags &= ~kHasWidth;
  *flags |= branchFlags & kSpStart;
  while (*parse_ == u'|') {
    ++parse_;
    branch = ParseBranch(&branchFlags);
    if (branch == nullptr) return nullptr;
    LinkTail(ret, branch);
    if ((branchFlags & kHasWidth) == 0) *flags &= ~kHasWidth;
    *flags |= branchFlags & kSpStart;
  }

  char16_t* ender = EmitNode(paren ? kERegClose + group : kERegEnd);
  LinkTail(ret, ender);
  // Every branch's last node continues behind the expression.
  for (char16_t* node = ret; node != nullptr; node = Next(node)) LinkOperandTail(node, ender);

  if (paren) {
    if (*parse_ != u')') return Fail(kERegUnterminatedGroup);
    ++parse_;
  } else if (*parse_ != 0) {
    return Fail(*parse_ == u')' ? kERegUnmatchedGroup : kERegJunkOnEnd);
  }
  return ret;
}

// One alternative: a BRANCH node followed by its pieces in a chain.
char16_t* ERegCompilerBase::ParseBranch(int* flags) {
  *flags = 0;
  char16_t* ret = EmitNode(kERegBranch);
  char16_t* chain = nullptr;
  while (*parse_ != 0 && *parse_ != u'|' && *parse_ != u')') {
    int pieceFlags = 0;
    char16_t* latest = ParsePiece(&pieceFlags);
    if (latest == nullptr) return nullptr;
    *flags |= pieceFlags & kHasWidth;
    if (chain == nullptr) {
      *flags |= pieceFlags & kSpStart;
    } else {
      LinkTail(chain, latest);
    }
    chain = latest;
  }
  if (chain == nullptr) EmitNode(kERegNothing);
  return ret;
}

// An atom and its optional repeat. Repeats of one-unit atoms become STAR and PLUS nodes; other
// atoms are looped with BRANCH, BACK and NOTHING nodes.
char16_t* ERegCompilerBase::ParsePiece(int* flags) {
  int atomFlags = 0;
  char16_t* ret = ParseAtom(&atomFlags);
  if (ret == nullptr) return nullptr;

  const char16_t op = *parse_;
  if (!IsRepeat(op)) {
    *flags = atomFlags;
    return ret;
  }
  // A repeat of something that can match nothing would loop without consuming input.
  if ((atomFlags & kHasWidth) == 0 && op != u'?') return Fail(kERegEmptyRepeatOperand);

  const bool simple = (atomFlags & kSimple) != 0;
  if (op == u'*') {
    *flags = kSpStart;
    if (simple) {
      InsertNode(kERegStar, ret);
    } else {
      InsertNode(kERegBranch, ret);
      LinkOperandTail(ret, EmitNode(kERegBack));
      LinkOperandTail(ret, ret);
      LinkTail(ret, EmitNode(kERegBranch));
      LinkTail(ret, EmitNode(kERegNothing));
    }
  } else if (op == u'+') {
    *flags = kHasWidth | kSpStart;
    if (simple) {
      InsertNode(kERegPlus, ret);
    } else {
      char16_t* next = EmitNode(kERegBranch);
      LinkTail(ret, next);
      LinkTail(EmitNode(kERegBack), ret);
      LinkTail(next, EmitNode(kERegBranch));
      LinkTail(ret, EmitNode(kERegNothing));
    }
  } else {
    *flags = 0;
    InsertNode(kERegBranch, ret);
    LinkTail(ret, EmitNode(kERegBranch));
    char16_t* nothing = EmitNode(kERegNothing);
    LinkTail(ret, nothing);
    LinkOperandTail(ret, nothing);
  }
  ++parse_;
  if (IsRepeat(*parse_)) return Fail(kERegNestedRepeat);
  return ret;
}

char16_t* ERegCompilerBase::ParseAtom(int* flags) {
  *flags = 0;
  switch (*parse_) {
    case u'^':
      ++parse_;
      return EmitNode(kERegBol);
    case u'$':
      ++parse_;
      return EmitNode(kERegEol);
    case u'.':
      ++parse_;
      *flags = kHasWidth | kSimple;
      return EmitNode(kERegAny);
    case u'[':
      ++parse_;
      return ParseBracket(flags);
    case u'(': {
      ++parse_;
      int groupFlags = 0;
      char16_t* ret = ParseExpression(true, &groupFlags);
      if (ret == nullptr) return nullptr;
      *flags = groupFlags & (kHasWidth | kSpStart);
      return ret;
    }
    case 0:
    case u'|':
    case u')':
      return Fail(kERegUnexpectedEnd);  // the branch loop stops before these
    case u'?':
    case u'+':
    case u'*':
      return Fail(kERegRepeatFollowsNothing);
    case u'\\':
      if (parse_[1] == 0) return Fail(kERegTrailingBackslash);
      if (parse_[1] == u'<') {
        parse_ += 2;
        return EmitNode(kERegWordStart);
      }
      if (parse_[1] == u'>') {
        parse_ += 2;
        return EmitNode(kERegWordEnd);
      }
      return ParseLiteralRun(flags);
    default:
      return ParseLiteralRun(flags);
  }
}

// "[" has been read. Members are written one unit each, ranges expanded, then a 0 unit.
char16_t* ERegCompilerBase::ParseBracket(int* flags) {
  char16_t* ret = nullptr;
  if (*parse_ == u'^') {
    ret = EmitNode(kERegAnyBut);
    ++parse_;
  } else {
    ret = EmitNode(kERegAnyOf);
  }
  if (*parse_ == u']' || *parse_ == u'-') EmitUnit(*parse_++);
  while (*parse_ != 0 && *parse_ != u']') {
    if (*parse_ != u'-') {
      EmitUnit(*parse_++);
      continue;
    }
    ++parse_;
    if (*parse_ == u']' || *parse_ == 0) {
      EmitUnit(u'-');
      continue;
    }
    // The member before the "-" is already written; add the units after it up to the end.
    const int from = parse_[-2];
    const int to = *parse_++;
    if (from > to) return Fail(kERegInvalidRange);
    for (int unit = from + 1; unit <= to && !tooBig_; ++unit) EmitUnit(static_cast<char16_t>(unit));
  }
  EmitUnit(0);
  if (*parse_ != u']') return Fail(kERegUnmatchedBracket);
  ++parse_;
  *flags = kHasWidth | kSimple;
  return ret;
}

// One EXACTLY node of literal characters; a "\" takes the next character literally. A repeat
// after the run applies to its last character alone, so that character is left for the next
// atom when the run already holds others.
char16_t* ERegCompilerBase::ParseLiteralRun(int* flags) {
  char16_t* ret = EmitNode(kERegExactly);
  int count = 0;
  for (;;) {
    if (*parse_ == u'\\') ++parse_;
    EmitUnit(*parse_++);
    ++count;

    const char16_t next = *parse_;
    if (EndsRun(next) || IsRepeat(next)) break;
    const char16_t* after = parse_ + 1;
    if (next == u'\\') {
      const char16_t escaped = parse_[1];
      if (escaped == 0 || escaped == u'<' || escaped == u'>') break;
      after = parse_ + 2;
    }
    if (IsRepeat(*after)) break;
  }
  EmitUnit(0);
  *flags = kHasWidth | (count == 1 ? kSimple : 0);
  return ret;
}

}  // namespace zor
