#include "probabilistic/directionalSampling.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>
#include <new>
#include <span>
#include <string>

#include "feedback/feedback.h"
#include "platform/textFormat.h"
#include "probabilistic/betaConversions.h"
#include "probabilistic/latticeMap.h"
#include "probabilistic/distributionFunctions.h"
#include "probabilistic/incompleteGamma.h"
#include "probabilistic/heldLoop.h"
#include "probabilistic/samplingDesignPoint.h"
#include "probabilistic/samplingSupport.h"

namespace probabilistic {

namespace {

// The u-, x- and direction matrices hold one direction of the batch per column, each written by
// the thread that takes the direction, in columns padded to whole cache lines (paddedRows).

// The work data of a run that outlive it, on the thread that runs it: a run shapes them to its
// batch and writes what it reads (a direction's columns and entries by its search, the
// deterministic rows of x and the origin's column at the start), so a short run costs no more than
// its directions, and the memory is touched (and paid for by page faults) once by a thread. A run
// started while another runs on the same thread (from inside a limit state) has work data of its
// own.
struct DirectionStorage {
  platform::Matrix<double> uniforms, uMatrix, xMatrix, directions;
  // Per direction: the distance, the probability beyond it (the side other than the origin's) and
  // the probability within it (the origin's side), each its own tail of the chi-square distribution.
  platform::Array<double> distance, contribution, complement;
  platform::Array<char> unresolved;  // its line search ended at its iteration limit (IterationDS)
  platform::Array<int> errorCodes;
  platform::Array<std::string> messages;  // written only when a direction fails
  HeldLoop batch;                         // the directions of a batch, searched ahead and used in order
  bool inUse = false;
};

// The kept work data of the calling thread while a run has them, or `own` when another run has.
class StorageOfRun {
public:
  StorageOfRun() {
    thread_local DirectionStorage kept;
    storage_ = kept.inUse ? &own_ : &kept;
    storage_->inUse = true;
  }
  ~StorageOfRun() { storage_->inUse = false; }
  StorageOfRun(const StorageOfRun&) = delete;
  StorageOfRun& operator=(const StorageOfRun&) = delete;
  DirectionStorage& operator*() { return *storage_; }

private:
  DirectionStorage own_;
  DirectionStorage* storage_ = nullptr;
};

// The first `rows` elements of column j.
RealVector column(platform::Matrix<double>& matrix, int j, int rows) { return RealVector(matrix.column(j), rows); }

// v := v/|v|, in place; a vector of length 0 becomes 1/sqrt(n) in every element (the rule of
// normaliseVector, done in place so that a direction allocates nothing).
void normaliseInPlace(RealVector v, int n) {
  double sumOfSquares = 0.0;
  for (int i = 1; i <= n; ++i) sumOfSquares += v(i) * v(i);
  const double length = std::sqrt(sumOfSquares);
  if (length > 0.0) {
    for (int i = 1; i <= n; ++i) v(i) = v(i) / length;
  } else {
    for (int i = 1; i <= n; ++i) v(i) = 1.0 / std::sqrt(static_cast<double>(n));
  }
}

// u := t*d; z at u, with its sign reversed when the origin fails.
void evaluateAlong(const ProbabilisticData& data, ZFunction zFunction, int n, IndexVector index, double z0,
                   ConstRealVector d, double t, RealVector u, RealVector x, double& z, int& errorCode,
                   std::string& message) {
  for (int i = 1; i <= n; ++i) u(i) = t * d(i);
  evaluateZFunction(data, zFunction, u, index, n, x, z, errorCode, message);
  if (z0 < 0.0) z = -z;
}

// The standard error of the mean of N values from their sum and the sum of their squares: NaN for
// fewer than two values. Rounding can leave the sum of squared deviations a hair below 0 when
// every value is the same; it is 0 then.
double meanStandardError(double sum, double sumOfSquares, int N) {
  if (N < 2) return std::numeric_limits<double>::quiet_NaN();
  const double dN = static_cast<double>(N);
  const double mean = sum / dN;
  return std::sqrt(std::max(0.0, ((sumOfSquares - 2.0 * mean * sum + mean * mean * dN) / dN) / (dN - 1.0)));
}

// The sampling settings of the line search that no correction elsewhere covers. Without a
// positive finite step or length the search has no point to evaluate, without one false-position
// iteration a bracketed direction gets no distance, and a tolerance that is negative or not finite
// is never or always met; each is corrected and reported.
void checkLineSearchSettings(ProbabilisticData& data) {
  if (!(data.dsStepSize > 0.0 && std::isfinite(data.dsStepSize))) {
    feedback::errorMessageDouble("Step size of directional sampling must be positive. Set to:", 1.0);
    data.dsStepSize = 1.0;
  }
  if (!(data.dsMaxLength > 0.0 && std::isfinite(data.dsMaxLength))) {
    feedback::errorMessageDouble("Maximum length of directional sampling must be positive. Set to:", 20.0);
    data.dsMaxLength = 20.0;
  }
  if (data.dsMaxIterations < 1) {
    feedback::errorMessageInt("Number of iterations of directional sampling must be positive. Set to:", 20);
    data.dsMaxIterations = 20;
  }
  if (!(data.dsEpsilon >= 0.0 && std::isfinite(data.dsEpsilon))) {
    feedback::errorMessageDouble("Tolerance of the line search of directional sampling must not be negative. Set to:",
                                 0.001);
    data.dsEpsilon = 0.001;
  }
  if (data.dsMaxDirections < 1) {
    feedback::errorMessageInt("Maximum number of directions should be at least 1. Set to:", 1);
    data.dsMaxDirections = 1;
  }
  if (data.dsBatchSize < 1) {
    feedback::errorMessageInt("Number of directions per batch must be positive. Set to:", 200);
    data.dsBatchSize = 200;
  }
  // A direction may take every evaluation of its line search: the directions are bounded by those
  // (evaluationBound.h), and the fewest directions by the most.
  const long long each = lineSearchEvaluations(data.dsStepSize, data.dsMaxLength, data.dsMaxIterations);
  const int most = static_cast<int>(std::max(maxLimitStateEvaluations / std::max(each, 1LL), 1LL));
  if (data.dsMaxDirections > most) {
    feedback::errorMessageInt(
        "Maximum number of directions exceeds the limit of limit-state evaluations. Corrected to:", most);
    data.dsMaxDirections = most;
  }
  if (data.dsMinDirections > data.dsMaxDirections) {
    feedback::errorMessageInt(
        "Minimum number of directions exceeds the limit of limit-state evaluations. Corrected to:",
        data.dsMaxDirections);
    data.dsMinDirections = data.dsMaxDirections;
  }
}

} // namespace

// Line search along one direction d = u/|u|:
//   1. stepping: t = min(dsMaxLength, k*dsStepSize), k = 1 .. K, K = dsMaxLength/dsStepSize
//      rounded (halves away from zero), plus one when K*dsStepSize falls short of dsMaxLength;
//      the first t with z < 0 brackets the sign change in [(k - 1)*dsStepSize, t];
//   2. no sign change: r = dsMaxLength;
//   3. false position inside the bracket, both ends evaluated again:
//      r = tLow + (tHigh - tLow)*zLow/(zLow - zHigh), until two successive r differ by at most
//      dsEpsilon or dsMaxIterations iterations are done.
// On return u holds the last point evaluated; after the tolerance test that is the point at the
// previous r.
void IterationDS(const ProbabilisticData& data, ZFunction zFunction, int n, RealVector x, RealVector u, double& r,
                 IndexVector index, double z0, int& errorCode, std::string& message, RealVector direction,
                 bool* unresolved) {
  if (unresolved != nullptr) *unresolved = false;
  platform::Array<double> ownDirection;
  if (direction.size() < n) {
    try {
      ownDirection.assign(n, 0.0);
    } catch (const std::bad_alloc&) {
      errorCode = 1;
      message = "Allocation of an array failed - size: " + std::to_string(n);
      return;
    }
    direction = RealVector(ownDirection);
  }
  RealVector d = direction;

  errorCode = 0;
  for (int i = 1; i <= n; ++i) d(i) = u(i);
  normaliseInPlace(d, n);

  if (data.dsIterationMethod != 1) {
    errorCode = -1;
    message = "Unknown method in subroutine IterationDS: " + std::to_string(data.dsIterationMethod);
    return;
  }

  const double stepSize = data.dsStepSize;
  const double maxLength = data.dsMaxLength;
  long K = std::lround(maxLength / stepSize);
  if (static_cast<double>(K) * stepSize < maxLength) K = K + 1;

  // A z that is not finite has no sign to bracket and no value to interpolate: the direction
  // gets no distance (NaN), which ends the run where it is consumed.
  const auto stopped = [&](double zAlong) {
    if (errorCode != 0) return true;
    if (std::isfinite(zAlong)) return false;
    r = std::numeric_limits<double>::quiet_NaN();
    return true;
  };

  double z = 0.0;
  double tLow = 0.0;
  double tHigh = 0.0;
  bool bracketed = false;
  for (long k = 1; k <= K; ++k) {
    const double t = std::min(maxLength, static_cast<double>(k) * stepSize);
    evaluateAlong(data, zFunction, n, index, z0, d, t, u, x, z, errorCode, message);
    if (stopped(z)) return;
    if (z < 0.0) {
      tLow = static_cast<double>(k - 1) * stepSize;
      tHigh = t;
      bracketed = true;
      break;
    }
  }
  if (!bracketed) {
    r = maxLength;
    return;
  }

  double zLow = 0.0;
  double zHigh = 0.0;
  evaluateAlong(data, zFunction, n, index, z0, d, tLow, u, x, zLow, errorCode, message);
  if (stopped(zLow)) return;
  evaluateAlong(data, zFunction, n, index, z0, d, tHigh, u, x, zHigh, errorCode, message);
  if (stopped(zHigh)) return;

  double rPrev = 2.0 * maxLength;
  r = tHigh;
  for (int i = 1; i <= data.dsMaxIterations; ++i) {
    r = tLow + (tHigh - tLow) * zLow / (zLow - zHigh);
    if (std::fabs(rPrev - r) <= data.dsEpsilon) return;
    evaluateAlong(data, zFunction, n, index, z0, d, r, u, x, z, errorCode, message);
    if (stopped(z)) return;
    if (z < 0.0) {
      tHigh = r;
      zHigh = z;
    } else {
      tLow = r;
      zLow = z;
    }
    rPrev = r;
  }
  if (unresolved != nullptr) *unresolved = true;
}

int directionsPerBlock(int n, int m, int batchSize, int maxDirections, int sure) {
  // A direction's storage: its numbers, its u-, x- and direction columns, its entries and message,
  // and its item of the held loop.
  const double column = static_cast<double>(n + 2 * paddedRows(n) + paddedRows(m) + 4) * sizeof(double) +
                        sizeof(std::string) + 2.0 * cacheLineBytes;
  const int byBytes = static_cast<int>(std::min(maxBlockBytes / column, static_cast<double>(INT_MAX)));
  return std::max(1, std::min(maxDirections, std::max(batchSize, std::min(sure, byBytes))));
}

// Directional sampling.
//   beyond ~ (1/N) * sum over directions of p_j, p_j = Q(n/2, r_j^2/2) (the chi-square tail with n
//   degrees of freedom at r_j^2), r_j the distance of the sign change along direction j (p_j = 0
//   without one): the probability of the side other than the origin's; within ~ (1/N) * sum of
//   the complements P(n/2, r_j^2/2) (1 without a sign change), each from the same evaluation
//   (incompleteGammaTails), the probability of the origin's side. pf is beyond where the origin
//   is safe, within where it fails; ps the other; beta from the smaller (indexOfTails).
// Steps:
//   1. correct the settings; seed the run's own generator; thread count T = maxThreads (the held
//      loop bounds a batch's team by the processors, and counts them only should it take a team:
//      a short run counts nothing); batch size B = 1 for one thread, else dsBatchSize, and the
//      directions drawn and shared out at once a block: a batch, or as many as the run surely uses
//      where that is more (directionsPerBlock);
//   2. z0 at the origin; z0 = 0 lies on the safe side, as everywhere (failure is z < 0): a
//      direction that fails at once meets the limit state at r = 0 and p_j = 1;
//   3. per block of c directions: the calling thread draws n uniform numbers a direction
//      (direction after direction, variable after variable), those of the directions a loop may
//      search before it starts, so that a run draws no numbers for directions it never searches;
//      the threads then take the directions one at a time
//      (dynamic schedule): u = the standard-normal values of the numbers (a drawn 0 stands for
//      its cell, [0, 2^-24): latticeMap.h), the line search, p_j;
//      each direction writes only its own column and entries; the directions are searched
//      through a held loop (heldLoop.h) on the direction team: what a direction searched ahead
//      reports is held, and none is started after a direction whose search failed;
//   4. the calling thread consumes the directions in order: it hands on what the direction
//      reported, then the estimate, the nearest direction (alpha), and from dsMinDirections on the
//      variation-coefficient test after every direction (each side its own spread over its own
//      mean, meanStandardError); directions computed beyond convergence
//      are discarded with their reports;
//   5. beta from pf and ps; the design point by designPointOption; where the run did not
//      converge, the warning and what its directions vouch for (whatTheCountsVouchFor).
// Because the numbers are drawn in a fixed order on one thread and consumed in direction order,
// the result after N directions does not depend on the thread count, batch size or schedule.
void performDirectionalSampling(ProbabilisticData& data, ZFunction zFunction, int n, IndexVector index,
                                RealVector x, RealVector alpha, double& beta, bool& samplingConverged,
                                MethodAccount* account) {
  feedback::feedbackEnter("performDirectionalSampling");
  giveAccount(account, "directional sampling");
  feedback::progressReportTxt(feedback::verboseDebugging, "Start computation with Directional Sampling");

  checkSamplingSettings(data.dsMinDirections, data.dsMaxDirections, data.dsVarCoefFailure, data.dsVarCoefNonFailure);
  checkLineSearchSettings(data);
  RandomGeneratorState generator;
  seedRandomGenerator(data.dsSeedOption, generator);

  // A maximum below 1 is taken as 1: the loop then runs on the calling thread.
  const int threads = threadsAskedOf(data);
  const int B = threads <= 1 ? 1 : data.dsBatchSize;
  // The run stops no sooner than at direction dsMinDirections (and never at the first).
  const int sure = std::max(data.dsMinDirections, 2);
  const int columns = threads <= 1 ? 1 : directionsPerBlock(n, data.nVariables, B, data.dsMaxDirections, sure);

  const int m = data.nVariables;
  samplingConverged = false;
  beta = 0.0;

  // Work data of the run.
  StorageOfRun kept;
  DirectionStorage& work = *kept;
  platform::Matrix<double>& uniforms = work.uniforms;
  platform::Matrix<double>& uMatrix = work.uMatrix;
  platform::Matrix<double>& xMatrix = work.xMatrix;
  platform::Array<double>& distance = work.distance;
  platform::Array<double>& contribution = work.contribution;
  platform::Array<double>& complement = work.complement;
  platform::Array<int>& errorCodes = work.errorCodes;
  platform::Array<std::string>& messages = work.messages;
  HeldLoop& batch = work.batch;
  platform::Array<double> closestU, closestX;
  // The storage of a block's directions is reserved at the start, and its columns are shaped (and
  // their memory first touched) and their numbers drawn as the directions reach them: a run that
  // stops after a few directions of a batch of 200 pays no page faults for the rest, and on more
  // threads costs what it costs on one, whose batch is one direction.
  int shaped = 0;  // the columns shaped so far in the run
  const auto shapeUpTo = [&](int last) {
    if (last <= shaped) return;
    const int to = std::min(columns, std::max(last, 2 * shaped));
    uniforms.reshape(n, to);
    uMatrix.reshape(paddedRows(n), to);
    xMatrix.reshape(paddedRows(m), to);
    work.directions.reshape(paddedRows(n), to);
    if (distance.size() < to) distance.resize(to);
    if (contribution.size() < to) contribution.resize(to);
    if (complement.size() < to) complement.resize(to);
    if (work.unresolved.size() < to) work.unresolved.resize(to);
    if (errorCodes.size() < to) errorCodes.resize(to);
    if (messages.size() < to) messages.resize(to);
    setDeterministicRows(data, xMatrix, x, shaped + 1);
    shaped = to;
  };
  try {
    uniforms.values().reserve(static_cast<std::size_t>(n) * columns);
    uMatrix.values().reserve(static_cast<std::size_t>(paddedRows(n)) * columns);
    xMatrix.values().reserve(static_cast<std::size_t>(paddedRows(m)) * columns);
    work.directions.values().reserve(static_cast<std::size_t>(paddedRows(n)) * columns);
    distance.values().reserve(columns);
    contribution.values().reserve(columns);
    complement.values().reserve(columns);
    work.unresolved.values().reserve(columns);
    errorCodes.values().reserve(columns);
    messages.values().reserve(columns);
    batch.assign(columns);
    closestU.assign(n, 0.0);  // the origin, until a direction is consumed
    closestX.assign(n, 0.0);
  } catch (const std::bad_alloc&) {
    feedback::fatalErrorInt("Allocation of an array failed - size:", (2 * n + 4) * columns + m + 2 * n);
    feedback::feedbackLeave();
    return;
  }
  shapeUpTo(1);
  for (int i = 1; i <= n; ++i) {
    alpha(i) = 0.0;
    uMatrix(i, 1) = 0.0;  // the origin
  }

  std::string message;
  int errorCode = 0;
  double z0 = 0.0;
  evaluateZFunctionReporting(data, zFunction, column(uMatrix, 1, n), index, n, x, z0, errorCode, message);

  // Limit A applies to the estimate, limit B to its complement; they swap when the estimate
  // measures the safe domain.
  const double limitA = z0 >= 0.0 ? data.dsVarCoefFailure : data.dsVarCoefNonFailure;
  const double limitB = z0 >= 0.0 ? data.dsVarCoefNonFailure : data.dsVarCoefFailure;

  int used = 0;  // the directions consumed
  int met = 0;   // of those, the directions that met the limit state within the reach
  int unresolvedDirections = 0;  // of those, the directions whose line search ended at its iteration limit
  // Over the directions consumed: the probabilities beyond the limit state (the side other than
  // the origin's: `sum`, the estimate of the method) and within it (the origin's side), each with
  // the sum of its squares. Each side's estimate is its own mean, never 1 minus the other's, so
  // that the smaller keeps its digits however near 1 the larger lies.
  double sum = 0.0;
  double sumOfSquares = 0.0;
  double sumWithin = 0.0;
  double sumOfSquaresWithin = 0.0;
  bool aborted = false;
  bool notFinite = !std::isfinite(z0);
  if (!notFinite) {
    // The origin on the limit state (z0 = 0) lies on the safe side (failure is z < 0), as
    // everywhere: a direction that fails at once meets the limit state at distance 0, all of its
    // probability beyond it.
    const int maxDirections = data.dsMaxDirections;
    const double maxLength = data.dsMaxLength;
    const double a = static_cast<double>(n) / 2.0;
    double smallestDistance = std::numeric_limits<double>::max();
    // One direction of the batch: it writes only its own column and entries. The line
    // search works on locals, and the entries are written once at the end: neighbouring
    // entries belong to other threads, and a line they share would pass between cores at
    // every evaluation.
    auto searchDirection = [&](int j) {
      RealVector uj = column(uMatrix, j, n);
      int directionError = 0;
      std::string directionMessage;
      double r = maxLength;
      for (int i = 1; i <= n && directionError == 0; ++i) {
        uFromUniform(uniforms(i, j), uj(i), directionError, directionMessage);
      }
      bool searchUnresolved = false;
      if (directionError == 0) {
        IterationDS(data, zFunction, n, column(xMatrix, j, m), uj, r, index, z0, directionError,
                    directionMessage, column(work.directions, j, n), &searchUnresolved);
      }
      work.unresolved(j) = searchUnresolved ? 1 : 0;
      distance(j) = r;
      double within = 1.0;  // no sign change within the reach: the whole direction on the origin's side
      double beyond = 0.0;
      if (directionError != 0) {
        within = 0.0;
      } else if (r < maxLength) {
        incompleteGammaTails(a, r * r / 2.0, within, beyond);
      }
      contribution(j) = beyond;
      complement(j) = within;
      errorCodes(j) = directionError;
      if (directionError != 0) messages(j) = std::move(directionMessage);
    };
    // A direction fails, and the run ends at it, when its search gives no distance: an error, or a z
    // that is not finite.
    const auto failed = [&](int j) { return errorCodes(j) != 0 || !std::isfinite(distance(j)); };
    // Before the directions of the block up to `last` are searched, on the calling thread: their
    // columns shaped and their numbers drawn, direction after direction, variable after variable
    // (the columns in their order in memory).
    int drawn = 0;  // the directions of the block whose numbers are drawn
    const auto prepare = [&](int last) {
      if (last <= drawn) return;
      shapeUpTo(last);
      generateRandomValues(generator, std::span<double>(uniforms.column(drawn + 1), static_cast<std::size_t>(n) * (last - drawn)));
      drawn = last;
    };
    int blockStart = 1;  // the direction in the block's first column
    int blockEnd = 0;    // and in its last
    for (int N = 1; N <= maxDirections; ++N) {
      if (N > blockEnd) {
        const int sureLeft = sure - (N - 1);
        const int c = std::min(maxDirections - N + 1, std::max(B, std::min(sureLeft, columns)));
        batch.startBlock(c, N - 1, sureLeft);
        blockStart = N;
        blockEnd = N + c - 1;
        drawn = 0;
      }
      const int k = N - blockStart + 1;
      batch.use(k, directionTeam(), threads, searchDirection, failed, prepare, [] {});

      if (errorCodes(k) != 0) {
        // The direction produced no distance: the run ends here, with the directions before it.
        feedback::fatalErrorTxt(messages(k));
        aborted = true;
        break;
      }
      if (!std::isfinite(distance(k))) {  // its line search met a z that is not finite
        notFinite = true;
        break;
      }
      used = N;

      sum = sum + contribution(k);
      sumWithin = sumWithin + complement(k);
      sumOfSquaresWithin = sumOfSquaresWithin + complement(k) * complement(k);
      if (contribution(k) > 0.0) ++met;
      if (work.unresolved(k) != 0) ++unresolvedDirections;

      const double r = distance(k);
      if (r < smallestDistance) {
        smallestDistance = r;
        const double sign = z0 < 0.0 ? -1.0 : 1.0;
        for (int i = 1; i <= n; ++i) {
          // At distance 0 (the origin on the limit state) the direction itself.
          alpha(i) = (r > 0.0 ? -(uMatrix(i, k) / r) : -work.directions(i, k)) * sign;
          closestU(i) = uMatrix(i, k);
          closestX(i) = xMatrix(index(i), k);
        }
      }

      sumOfSquares = sumOfSquares + contribution(k) * contribution(k);
      if (sum > 0.0 && N >= data.dsMinDirections && N > 1) {
        // Each side's variation coefficient from its own mean and spread, as the run carries them:
        // the origin's side is not 1 less the other, which rounds its digits away where it is small.
        const double dN = static_cast<double>(N);
        const double coefficientBeyond = meanStandardError(sum, sumOfSquares, N) / (sum / dN);
        const double coefficientWithin = meanStandardError(sumWithin, sumOfSquaresWithin, N) / (sumWithin / dN);
        if (coefficientBeyond <= limitA && coefficientWithin <= limitB) {
          feedback::progressReportTxt(feedback::verboseDetailed, "Variation coefficient small enough");
          samplingConverged = true;
          break;
        }
      }
    }
    // The line search puts the last point at the previous false-position distance, so -u/r is
    // off unit length by up to dsEpsilon/r; the influence coefficients are a unit vector.
    if (used > 0) normaliseInPlace(alpha, n);
  }

  if (notFinite) {
    endWithoutFiniteResult("directional sampling", n, index, x, alpha, beta);
    feedback::warningMessageTxt("Convergence criteria not reached in directional sampling");
    feedback::feedbackLeave();
    return;
  }

  // Each side's estimate by its own mean: the probability beyond the limit state is that of failure
  // where the origin is safe, of survival where it fails. The smaller decides beta.
  const double dUsed = static_cast<double>(used > 0 ? used : 1);
  const double beyond = sum / dUsed;
  const double within = used > 0 ? sumWithin / dUsed : 1.0;
  const double pf = z0 < 0.0 ? within : beyond;
  const double ps = z0 < 0.0 ? beyond : within;
  beta = indexOfTails({pf, ps});
  // The evidence on the side that decides beta. A direction that met the limit state within the
  // reach saw the other side of it than the origin's, and every direction saw the origin's side;
  // beyond the reach the estimate decides nothing (the chi-square tail at dsMaxLength^2), whichever
  // side the origin lies on. The standard error is that of the mean of the deciding side's own
  // probabilities (one direction has none).
  const auto evidenceOfTheRun = [&]() {
    EstimateEvidence evidence;
    evidence.pf = pf;
    evidence.ps = ps;
    const bool beyondDecides = failureDecides(evidence) == !(z0 < 0.0);
    evidence.spread = beyondDecides ? meanStandardError(sum, sumOfSquares, used)
                                    : meanStandardError(sumWithin, sumOfSquaresWithin, used);
    evidence.estimatedSpread = true;
    evidence.undecided = Dgammq(static_cast<double>(n) / 2.0, data.dsMaxLength * data.dsMaxLength / 2.0);
    evidence.undecidedBy = "line search";
    evidence.undecidedWhere = "beyond its reach of " + platform::shortestReal(data.dsMaxLength);
    evidence.failing = z0 < 0.0 ? used : met;
    evidence.surviving = z0 < 0.0 ? met : used;
    evidence.units = used;
    evidence.unit = "direction";
    evidence.noneFailed = "no direction of " + std::to_string(used) + " met the limit state within " +
                          platform::shortestReal(data.dsMaxLength);
    evidence.noneSurvived = evidence.noneFailed;
    return evidence;
  };
  if (account != nullptr) {
    judgeEstimate(account, "directional sampling", evidenceOfTheRun(), LimitStateAccess{data, zFunction, n, index, x});
  }

  // After a failed direction the design point is not evaluated: x keeps the origin's values.
  if (!aborted) {
    setSamplingDesignPoint(data, zFunction, n, index, alpha, beta, closestU, closestX, column(uMatrix, 1, n), x,
                           message);
  }

  if (!samplingConverged) {
    feedback::warningMessageTxt("Convergence criteria not reached in directional sampling");
    // What the directions' counts then vouch for (whatTheCountsVouchFor).
    if (const std::string vouched = whatTheCountsVouchFor(evidenceOfTheRun()); !vouched.empty()) {
      feedback::warningMessageTxt("Directional sampling: " + vouched);
    }
  }
  // A line search that ran out of iterations left its direction's distance unfound: the standard
  // error of the directions says nothing of that.
  if (unresolvedDirections > 0) {
    feedback::warningMessageTxt("Directional sampling: the line searches of " + std::to_string(unresolvedDirections) +
                                " of its " + std::to_string(used) + " directions ended at their limit of " +
                                std::to_string(data.dsMaxIterations) +
                                " iterations without meeting their tolerance, so that their distances, and with "
                                "them its estimate, may be off by more than its standard error");
  }
  feedback::feedbackLeave();
}

} // namespace probabilistic
