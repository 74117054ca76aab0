/*
 * Maps error codes to fixed texts and keeps the last code and text of a pattern object. SetError
 * finds the text through TextOf, CopyError takes both fields from another handler, and ClearError
 * returns to code 0 with an empty text. No path allocates, because every text is a static literal.
 */
#include "reporting/pattern/ERegErrorHandler.h"

namespace zor {
namespace {

struct ErrorEntry {
  int code;
  const char16_t* text;
};

// Searched in order; the entry with code 0 ends the table and names every unknown code.
constexpr ErrorEntry kErrors[] = {
    {1, u"nullptr argument to regexec"},
    {2, u"corrupted ERegExpressionInternal"},
    {3, u"ERegExpressionInternal corruption"},
    {4, u"corrupted pointers"},
    {5, u"internal error: bad call of regrepeat"},
    {6, u"corrupted opcode"},
    {7, u"nullptr parm to regsub"},
    {8, u"damaged ERegExpressionInternal fed to regsub"},
    {9, u"damaged match string"},
    {10, u"nullptr argument to regcomp"},
    {11, u"ERegExpressionInternal too big"},
    {12, u"too many ()"},
    {13, u"unterminated ()"},
    {14, u"unmatched ()"},
    {15, u"internal error: junk on end"},
    {16, u"*+ operand could be empty"},
    {17, u"nested *?+"},
    {18, u"invalid [] range"},
    {19, u"unmatched []"},
    {20, u"internal error: \\0|) unexpected"},
    {21, u"?+* follows nothing"},
    {22, u"trailing \\"},
    {23, u"internal error: strcspn 0"},
    {24, u"nullptr ERegExpressionInternal"},
    {25, u"match recursion too deep"},
    {26, u"match step limit reached"},
    {27, u"out of memory"},
    {0, u"Unknown error"},
};

}  // namespace

ERegErrorHandler::~ERegErrorHandler() = default;

const char16_t* ERegErrorHandler::TextOf(int code) {
  // Linear scan that stops on a matching code or on the closing 0 entry. TextOf(99) runs to the
  // end and returns "Unknown error", and so does TextOf(0). Only ClearError gives the empty text.
  const ErrorEntry* entry = kErrors;
  while (entry->code != 0 && entry->code != code) ++entry;
  return entry->text;
}

void ERegErrorHandler::SetError(int code) {
  errorCode_ = code;
  errorText_ = TextOf(code);
}

void ERegErrorHandler::CopyError(const ERegErrorHandler& other) {
  errorCode_ = other.errorCode_;
  // Copying the pointer is enough, since it always points into the static table or at a literal.
  errorText_ = other.errorText_;
}

void ERegErrorHandler::ClearError() {
  errorCode_ = 0;
  errorText_ = u"";
}

}  // namespace zor
