/*
 * Checks the stability records of mechanisms with a stability submechanism: each record's alphas
 * are squared and summed, and a sum too far from 1 is reported as an error. The outcome reaches
 * the user as messages alone, since the caller gets no result back.
 */
#include "io/stabilityCheck.h"

#include "feedback/feedback.h"
#include "platform/fixedText.h"
#include "utilities/equalReals.h"

namespace io {
namespace {

// The tolerance is the single-precision 0.0001 (9.999999747378752e-05 as an 8-byte real).
constexpr double sumTolerance = static_cast<double>(0.0001f);

double sumOfSquares(const kelvastParameters& record) {
  double sum = 0.0;
  // Without alphas the sum stays 0, so the record is reported: |1 - 0| exceeds the tolerance.
  if (record.alphas) {
    for (double alpha : *record.alphas) sum += alpha * alpha;  // in index order
  }
  return sum;
}

} // namespace

void verifyStabilitySLVData(const allData& data) {
  feedback::feedbackEnter("verifyStabilitySLVData");
  for (const submechanism& candidate : data.submechanisms) {
    if (candidate.subMechanismId != stabilitySubmechanism1 && candidate.subMechanismId != stabilitySubmechanism2) continue;
    // Records are not matched to the submechanism, so one bad record is reported once per matching
    // submechanism.
    for (const kelvastParameters& record : data.kelvastParameters) {
      if (!utilities::equalRealsAbsolute(1.0, sumOfSquares(record), sumTolerance)) {
        feedback::errorMessageTxt(
            "Sum of the square of the alphas for the stability definition should be equal to 1.0 for mechanism " +
            platform::trimRight(candidate.name));
      }
    }
  }
  feedback::feedbackLeave();
}

} // namespace io
