/*
 * Searches and extends value lists whose entries are counted from 1, and finds records by id in
 * the same way. Every lookup goes through firstPosition, which takes a predicate and stops at the
 * first hit; indexOf turns a value and a matching rule into that predicate, and addUniqueValue
 * searches with it before it appends. The public functions differ mainly in the rule they pass,
 * and the two id lookups turn the internal 0 for "none" into -1.
 */
#include "io/valueLists.h"

#include "feedback/feedback.h"
#include "platform/fixedText.h"

namespace io {
namespace {

// Texts of the lists are compared as the 32-character texts they stand for.
constexpr std::size_t listTextLength = 32;

bool sameText(const std::string& a, const std::string& b) {
  return platform::padTo(a, listTextLength) == platform::padTo(b, listTextLength);
}

// The rule is not transitive: 1.0 and 1.15 can both be in a list, and 1.08 then matches either, so
// the order of the entries decides which one is found. Comparisons with NaN are false, so a second
// NaN is added as a new value.
bool withinMargin(double value, double entry) {
  return value - uniqueRealMargin < entry && entry < value + uniqueRealMargin;
}

// Entries 1 .. count that the list really holds: a count beyond the list is never read past it.
int entriesInUse(const auto& list, int count) {
  return count < list.size() ? count : static_cast<int>(list.size());
}

// The position of the first of entries 1 .. count that satisfies `holds`; 0 when none.
template <class T, class Predicate>
int firstPosition(const platform::Array<T>& list, int count, Predicate holds) {
  for (int k = 1; k <= entriesInUse(list, count); ++k) {
    if (holds(list(k))) return k;
  }
  return 0;
}

template <class T, class Matches>
int indexOf(const T& value, const platform::Array<T>& list, int count, Matches matches) {
  return firstPosition(list, count, [&](const T& entry) { return matches(value, entry); });
}

// The add operation shared by the three kinds of list.
template <class T, class Matches>
bool addUniqueValue(const T& value, platform::Array<T>& list, int& count, int capacity, Matches matches) {
  // Searching before the capacity test lets a full list still accept a value it already holds.
  if (indexOf(value, list, count, matches) > 0) return true;
  if (count >= capacity) {
    feedback::errorMessageTxt("Maximum number of values exceeded");
    return false;
  }
  // Resizing comes before the count moves, so a resize that throws leaves count as it was.
  if (list.size() <= count) list.resize(count + 1);
  ++count;
  list(count) = value;
  return true;
}

const auto equalValues = [](const auto& a, const auto& b) { return a == b; };

} // namespace

bool addUniqueRealValue(double value, platform::Array<double>& list, int& count, int capacity) {
  return addUniqueValue(value, list, count, capacity, withinMargin);
}

bool addUniqueIntegerValue(int value, platform::Array<int>& list, int& count, int capacity) {
  return addUniqueValue(value, list, count, capacity, equalValues);
}

bool addUniqueStringValue(const std::string& value, platform::Array<std::string>& list, int& count,
                          int capacity) {
  return addUniqueValue(value, list, count, capacity, sameText);
}

int getIndexOfRealValue(double value, const platform::Array<double>& list, int count) {
  // Exact, unlike adding: with 1.0 in the list, adding 1.05 succeeds without a new entry, yet
  // looking up 1.05 here gives 0.
  return indexOf(value, list, count, equalValues);
}

int getIndexOfIntegerValue(int value, const platform::Array<int>& list, int count) {
  return indexOf(value, list, count, equalValues);
}

int getIndexOfStringValue(const std::string& value, const platform::Array<std::string>& list, int count) {
  return indexOf(value, list, count, sameText);
}

int getIndexOfRealValueWithinMargin(double value, const platform::Array<double>& list, int count) {
  return indexOf(value, list, count, withinMargin);
}

int getSubMechanismIndexOnId(const allData& data, int id) {
  const int k = firstPosition(data.submechanisms, data.nrSubmechanisms,
                              [id](const submechanism& entry) { return entry.subMechanismId == id; });
  return k > 0 ? k : -1;
}

int getFaultTreeIndexOnId(const allData& data, int id) {
  const int k =
      firstPosition(data.faultTrees, data.nrFaultTrees, [id](const faultTree& entry) { return entry.faultTreeId == id; });
  return k > 0 ? k : -1;
}

void copyFirstSubmechanismMethods(allData& data) {
  // Both tests are needed: a positive count with an empty array would otherwise read an element
  // that does not exist.
  if (data.nrSubmechanisms >= 1 && !data.submechanisms.empty()) {
    data.calculationMethod = data.submechanisms(1).numerics.method;
    data.calculationStartMethod = data.submechanisms(1).numerics.formStartMethod;
  } else {
    data.calculationMethod = methodNotSet;
    data.calculationStartMethod = methodNotSet;
  }
}

} // namespace io
