#include "utilities/rangeCheck.h"

#include "platform/fixedText.h"
#include "platform/textFormat.h"
#include "utilities/generalUtilities.h"

#include <atomic>
#include <cmath>

namespace utilities {

namespace {

// Module state: the message language, shared by every thread of the process.
struct RangeCheckState {
  std::atomic<bool> english{false};  // false: "NL" (the initial language); true: "UK"
};
RangeCheckState& state() {
  static RangeCheckState s;
  return s;
}

constexpr std::size_t numberTextLength = 30;
constexpr int messageDigits = 6;

std::string numberText(double value) {
  return Real2String(value, messageDigits, numberTextLength);
}

// The message for a violated range, or an empty text when the value lies within it.
std::string rangeMessage(double value, std::string_view name, double lower, double upper) {
  const std::string lowerText = numberText(lower);
  const std::string upperText = numberText(upper);
  const std::string valueText = numberText(value);
  const std::string nameText = platform::trim(name);
  const bool english = state().english.load();
  std::string message;
  if (lower > upper) {
    message = english ? "Invalid range for parameter " + nameText + ": Lower bound " + lowerText +
                            " is greater than upper bound " + upperText
                      : "Ongeldige range voor parameter " + nameText + ": Ondergrens " + lowerText +
                            " is groter dan boven grens " + upperText;
  } else if (lower > value || value > upper || std::isnan(value) || std::isnan(lower) ||
             std::isnan(upper)) {
    message = "Parameter " + nameText + "= " + valueText +
              (english ? " is out of it's range [" : " is buiten zijn bereik [") + lowerText + ", " +
              upperText + "]";
  }
  return platform::cutTo(message, rangeMessageLength);
}

} // namespace

std::string getLanguage() { return state().english.load() ? "UK" : "NL"; }

void setLanguage(std::string_view language) {
  const std::string upper = platform::trimRight(toUpper(language));
  if (upper == "NL") state().english.store(false);
  if (upper == "UK") state().english.store(true);
}

void checkParameterRange(double value, std::string_view name, double lower, double upper,
                         int& errorCount, std::string& report, std::size_t reportLength) {
  const std::string message = rangeMessage(value, name, lower, upper);
  if (message.empty()) return;
  ++errorCount;
  report = platform::cutTo(platform::trimRight(report) + ";" + platform::trimRight(message), reportLength);
}

void checkParameterRangeList(double value, std::string_view name, double lower, double upper,
                             messageList& list) {
  const std::string message = rangeMessage(value, name, lower, upper);
  if (message.empty()) return;
  messageEntry entry;
  entry.code = 1;
  entry.severity = 1;
  entry.text = platform::cutTo(";" + platform::trimRight(message), messageEntryTextLength);
  addMessage(list, entry);
}

void initMessageList(messageList& list) {
  list.nrOtherMessages = 0;
  list.nrSeverity2Messages = 0;
  list.overflow = 0;
  list.entries.assign(maxMessages, messageEntry{});
}

void addMessage(messageList& list, const messageEntry& entry) {
  const int n = list.nrOtherMessages + list.nrSeverity2Messages + 1;
  if (n > maxMessages) {
    list.overflow = -1;
    return;
  }
  if (list.entries.size() < maxMessages) list.entries.resize(maxMessages);
  list.entries(n) = entry;
  list.entries(n).text = platform::cutTo(entry.text, messageEntryTextLength);
  if (entry.severity == 2) {
    ++list.nrSeverity2Messages;
  } else {
    ++list.nrOtherMessages;
  }
}

// Steps: (1) clip the digits to 1..16; (2) write the value in general form, 16 significant
// digits, three-digit exponent, one digit before the point in exponent form, right-aligned in 26
// characters and followed by 4 blanks; (3) p = position of the point, c = p + n - 1 (the digits
// kept); (4) k = position of the exponent letter; (5) keep the first c characters and the
// exponent from k on; (6) cut or pad to the caller's length, then left-adjust.
std::string Real2String(double value, int nDigits, std::size_t length) {
  std::string result;
  if (!std::isfinite(value)) {
    result = std::isnan(value) ? "NaN" : (value > 0 ? "Infinity" : "-Infinity");
  } else {
    const int n = nDigits < 1 ? 1 : (nDigits > 16 ? 16 : nDigits);
    std::string working = platform::formatG(value, 26, 16, 3);
    // The general form's exponent notation has one digit before the point (scale factor 1).
    if (working.find('E') != std::string::npos) working = platform::formatES(value, 26, 16, 3);
    working += "    ";
    const std::size_t point = working.find('.');
    const long p = point == std::string::npos ? 0 : static_cast<long>(point) + 1;
    const long c = std::max(0L, p + n - 1);
    const std::size_t exponent = working.find_first_of("eE");
    result = working.substr(0, static_cast<std::size_t>(c));
    if (exponent != std::string::npos) result += working.substr(exponent);
  }
  return platform::trimRight(platform::adjustLeft(platform::padTo(result, length)));
}

void Real2String(double value, std::string& text, int nDigits) {
  text = platform::padTo(Real2String(value, nDigits, text.size()), text.size());
}

} // namespace utilities
