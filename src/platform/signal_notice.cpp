#include "platform/console_signals.h"

namespace platform {
namespace {

constexpr char kNoticeHead[] = "\nhandleSigno(): nSigno == ";
constexpr char kNoticeTail[] = " \n";

std::size_t appendText(char* out, const char* text) {
  std::size_t length = 0;
  while (text[length] != '\0') {
    out[length] = text[length];
    ++length;
  }
  return length;
}

// Decimal text of number; the magnitude is taken unsigned so INT_MIN works.
std::size_t appendDecimal(char* out, int number) {
  std::size_t length = 0;
  unsigned int magnitude = static_cast<unsigned int>(number);
  if (number < 0) {
    out[length++] = '-';
    magnitude = 0u - magnitude;
  }
  char digits[10];
  std::size_t count = 0;
  do {
    digits[count++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  while (count > 0) out[length++] = digits[--count];
  return length;
}

static_assert(sizeof kNoticeHead - 1 + 11 + sizeof kNoticeTail <= kSignalNoticeCapacity,
              "the notice with the longest int must fit");

}  // namespace

std::size_t formatSignalNotice(int nSigno, char (&buffer)[kSignalNoticeCapacity]) {
  std::size_t length = appendText(buffer, kNoticeHead);
  length += appendDecimal(buffer + length, nSigno);
  length += appendText(buffer + length, kNoticeTail);
  buffer[length] = '\0';
  return length;
}

}  // namespace platform
