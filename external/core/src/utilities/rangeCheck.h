#pragma once
// Range checks of input parameters, with messages in Dutch or English.
//
// checkParameterRange appends one message per violated range to a report text that the caller
// accumulates and counts the violation; checkParameterRangeList adds the message to a message
// list instead. The module reports nothing through the logging binding and never stops: the
// caller reads the count, the report or the list after a series of checks.
//
// The message language is process-wide: "NL" (Dutch) at start, "UK" (English) after
// setLanguage("UK"). Messages are built in at most 132 characters; numbers in them are written by
// Real2String with 6 significant digits.
//
// A not-a-number value or bound can never be shown to lie within the range, so it is reported as
// out of range (the value and bounds are then written "NaN").

#include "platform/indexedArray.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace utilities {

constexpr std::size_t rangeMessageLength = 132;    // a longer message is cut
constexpr std::size_t messageEntryTextLength = 256;
constexpr int maxMessages = 100;                    // entries of a messageList

// One message of a list.
struct messageEntry {
  int code = 0;        // 1 for a range-check message; 0 in an empty entry
  int severity = -1;   // 1 for a range-check message; 2 counts apart; -1 in an empty entry
  std::string text;    // the message, at most messageEntryTextLength characters
};

// Messages collected by a series of checks. Entries 1 .. nrOtherMessages + nrSeverity2Messages
// are in use.
struct messageList {
  int nrOtherMessages = 0;      // entries whose severity is not 2
  int nrSeverity2Messages = 0;  // entries whose severity is 2
  int overflow = 0;             // 0; -1 once a message was dropped because the list was full
  platform::Array<messageEntry> entries{maxMessages};  // 1-based
};

// The message language, "NL" or "UK".
std::string getLanguage();
// Stores "NL" or "UK" (any case, trailing blanks ignored); any other text is ignored.
void setLanguage(std::string_view language);

// Checks lower <= value <= upper (a closed range). Lower above upper is an invalid range, reported
// whatever the value. On a violation errorCount grows by 1 and the report becomes the report
// without trailing blanks, ";" and the message; with a reportLength the result is cut to it.
void checkParameterRange(double value, std::string_view name, double lower, double upper,
                         int& errorCount, std::string& report,
                         std::size_t reportLength = std::string::npos);

// The same check; a message becomes an entry (code 1, severity 1, ";" + message) of the list.
void checkParameterRangeList(double value, std::string_view name, double lower, double upper,
                             messageList& list);

// Empties the list: counts 0, overflow 0, every entry code 0, severity -1, blank text.
void initMessageList(messageList& list);

// Appends a copy of the entry; a full list (100 entries) drops it and sets the overflow flag -1.
void addMessage(messageList& list, const messageEntry& entry);

// The value with nDigits significant digits (clipped to 1..16), left-adjusted in a text of
// `length` characters, returned without trailing blanks:
//   the value is written in general form (width 26, 16 significant digits, exponent of three
//   digits with one digit before the point), right-aligned, then 4 blanks; the result keeps that
//   text up to nDigits - 1 digits after the point, followed by the exponent when there is one.
// Digits beyond are cut, not rounded: pi with 8 digits is "3.1415926", -1.23456789e101 is
// "-1.2345678E+101". The text is cut to `length` before it is left-adjusted, so a short text
// holds the start of the right-aligned field: "-1" for -1.23456789e101 in 4 characters.
// Not-a-number and the infinities are written "NaN", "Infinity" and "-Infinity".
std::string Real2String(double value, int nDigits, std::size_t length);
// The same into a fixed-length text: its size is the declared length, which it keeps (blank-padded).
void Real2String(double value, std::string& text, int nDigits);

} // namespace utilities
