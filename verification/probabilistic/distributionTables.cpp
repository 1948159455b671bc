/*
 * Tabulates the kernel's inverse distribution functions over a fixed range of beta and writes the
 * results to eight text files. writeDistributionTables fills the columns for u, p and q first,
 * since the x-columns are computed from them, and density then differentiates p with respect to x.
 * writeTable receives pointers to these columns and prints them side by side through a unit that
 * it opens and closes itself. The columns must therefore have gridPoints entries and stay alive
 * until the last table is written. A file that cannot be opened gives a warning, and the next ones
 * are still attempted.
 */
#include "verification/probabilistic/distributionTables.h"

#include <array>
#include <iostream>
#include <string>
#include <vector>

#include "platform/fileUnits.h"
#include "platform/fixedText.h"
#include "platform/textFormat.h"
#include "probabilistic/betaConversions.h"
#include "probabilistic/distributionFunctions.h"
#include "utilities/generalUtilities.h"

namespace suites_probabilistic {

namespace {

// From -40 to 40 in steps of 0.1: 80 / 0.1 + 1 points, with u = 0 at index 400.
constexpr int gridPoints = 801;
constexpr std::size_t titleLength = 26;   // as the titles are stored
constexpr int fieldWidth = 25;            // as they and the values are written

using Column = std::vector<double>;

// The column titles of the file being written; entries beyond the current file's columns keep
// the titles of an earlier file and are not written.
struct TitleTable {
  // Eleven is the width of the Pareto table: u, p, q, four x-columns and four densities. The index
  // is not checked, so a wider table needs a larger array.
  std::array<std::string, 11> titles;
};
TitleTable titleTable;

// One table: its file name and its columns with their titles.
struct TableColumn {
  // Neither pointer owns its target: the titles are literals and the values are local columns of
  // writeDistributionTables.
  const char* title;
  const Column* values;
};

// The density of x from the central differences of p; 0 where x does not change; the first and
// last point repeat their neighbour.
Column density(const Column& p, const Column& x) {
  // Example around u = 0 for the uniform column on 15 to 40: p rises by 0.0797 and x by 1.991,
  // which gives 0.04 = 1/25.
  Column fx(gridPoints, 0.0);
  for (int k = 1; k < gridPoints - 1; ++k) {
    const double d = x[k + 1] - x[k - 1];
    // Far in the tails p no longer changes in double precision, so an x derived from it can stand
    // still. The exact comparison avoids 0/0 there.
    fx[k] = d == 0.0 ? 0.0 : (p[k + 1] - p[k - 1]) / d;
  }
  // The end points lack a neighbour on one side. They are copied after the loop, once the values
  // next to them are known.
  fx[0] = fx[1];
  fx[gridPoints - 1] = fx[gridPoints - 2];
  return fx;
}

// Header: two blanks, then each title left-justified in 25 characters (a 26-character title
// loses its last character). Rows: each value in ES25.16E3.
void writeTable(int unit, const std::string& fileName, const std::vector<TableColumn>& columns) {
  for (std::size_t i = 0; i < columns.size(); ++i) {
    titleTable.titles[i] = platform::padTo(columns[i].title, titleLength);
  }
  const int status = platform::openUnit(unit, fileName, platform::FileMode::Replace);
  if (status != platform::ioOk) {
    std::cout << "Warning: the distribution table " << fileName
              << " cannot be written: " << platform::ioErrorText(status) << '\n';
    // The unit was not opened, so there is nothing to close and the caller can use it for the next
    // file.
    return;
  }
  std::string header = "  ";
  // Titles are cut twice, to 26 and then to 25 characters. The 27-character "fx (pareto - sh > 0,
  // trans)" ends up as "fx (pareto - sh > 0, tran".
  for (std::size_t i = 0; i < columns.size(); ++i) header += platform::padTo(titleTable.titles[i], fieldWidth);
  platform::writeLine(unit, header);
  for (int k = 0; k < gridPoints; ++k) {
    std::string line;
    // No separator is added: a value takes at most 24 characters (sign, digit, point, 16 decimals
    // and a five-character exponent), so a width of 25 leaves at least one blank.
    for (const auto& column : columns) line += platform::formatES((*column.values)[k], fieldWidth, 16, 3);
    platform::writeLine(unit, line);
  }
  platform::closeUnit(unit);
}

} // namespace

// 1. u(k) = (k - 1) 0.1 - 40, each from its index; p and q from PQFromBeta.
// 2. The 20 x-columns from the inverse functions with literal parameters.
// 3. The 15 densities.
// 4. The eight files through one free unit.
void writeDistributionTables() {
  using namespace probabilistic;
  Column u(gridPoints), p(gridPoints), q(gridPoints);
  // Computing from the index avoids the drift of adding the inexact 0.1 repeatedly; k = 401 gives
  // exactly 0.
  for (int k = 1; k <= gridPoints; ++k) u[k - 1] = static_cast<double>(k - 1) * 0.1 + -40.0;
  for (int k = 0; k < gridPoints; ++k) PQFromBeta(u[k], p[k], q[k]);

  Column uniform(gridPoints), exp(gridPoints), expTrans(gridPoints), logN(gridPoints), logNII(gridPoints),
      logNTrans(gridPoints), logNIITrans(gridPoints), gumbel(gridPoints), gumbelII(gridPoints),
      gumbelTrans(gridPoints), gumbelIITrans(gridPoints), weibull(gridPoints), weibullTrans(gridPoints),
      rayleigh(gridPoints), rayleighTrans(gridPoints), paretoNegative(gridPoints), paretoZero(gridPoints),
      paretoPositive(gridPoints), paretoPositiveTrans(gridPoints), triangular(gridPoints);
  for (int k = 0; k < gridPoints; ++k) {
    uniform[k] = uniformInverse(p[k], 15.0, 40.0);
    // Both p and q are passed because p rounds to 1 above a u of about 8.3, while q still
    // distinguishes the points there.
    exp[k] = exponentialInverse(p[k], 0.5, 0.0, q[k]);
    expTrans[k] = exponentialInverse(p[k], 0.5, 3.0, q[k]);
    logN[k] = logNormalInverse(u[k], 0.5, 0.25, 0.0);
    logNII[k] = logNormalInverseII(u[k], 1.7010573018484008, 0.4319964175155507, 0.0);
    logNTrans[k] = logNormalInverse(u[k], 0.5, 0.25, 3.0);
    // The shift of 3 appears in the last parameter and also in the first, which is 3 higher than
    // for logNII.
    logNIITrans[k] = logNormalInverseII(u[k], 4.701057301848401, 0.4319964175155507, 3.0);
    gumbel[k] = gumbelInverse(u[k], 0.0, 0.3333333333333333, p[k], q[k]);
    gumbelII[k] = gumbelInverseII(u[k], 1.7316469947045987, 3.8476494904855927, p[k], q[k]);
    gumbelTrans[k] = gumbelInverse(u[k], 1.5, 0.3333333333333333, p[k], q[k]);
    gumbelIITrans[k] = gumbelInverseII(u[k], 3.2316469947045987, 3.8476494904855927, p[k], q[k]);
    weibull[k] = weibullInverse(1.5, 1.5, 0.0, q[k]);
    weibullTrans[k] = weibullInverse(1.5, 1.5, 2.0, q[k]);
    rayleigh[k] = rayleighInverse(1.5, 0.0, q[k]);
    rayleighTrans[k] = rayleighInverse(1.5, 2.0, q[k]);
    // The third parameter takes a negative, a zero and a positive value, matching the "sh" in the
    // column titles.
    paretoNegative[k] = paretoInverse(0.0, 0.9, -0.1, q[k]);
    paretoZero[k] = paretoInverse(0.0, 0.9, 0.0, q[k]);
    paretoPositive[k] = paretoInverse(0.0, 0.9, 0.1, q[k]);
    paretoPositiveTrans[k] = paretoInverse(1.0, 0.9, 0.1, q[k]);
    triangular[k] = triangularInverse(1.0, 2.0, 5.0, p[k], q[k]);
  }

  // The shifted exponential, log-normal and Gumbel columns get no density, which leaves 15 for the
  // 20 x-columns.
  const Column fUniform = density(p, uniform), fExp = density(p, exp), fLogN = density(p, logN),
               fLogNII = density(p, logNII), fGumbel = density(p, gumbel), fGumbelII = density(p, gumbelII),
               fWeibull = density(p, weibull), fWeibullTrans = density(p, weibullTrans),
               fRayleigh = density(p, rayleigh), fRayleighTrans = density(p, rayleighTrans),
               fParetoNegative = density(p, paretoNegative), fParetoZero = density(p, paretoZero),
               fParetoPositive = density(p, paretoPositive),
               fParetoPositiveTrans = density(p, paretoPositiveTrans), fTriangular = density(p, triangular);

  const TableColumn cu{"u (beta)", &u}, cp{"non-exceedance prob", &p}, cq{"exceedance prob", &q};
  int unit = utilities::noFreeUnit;
  // Requested once: writeTable closes the unit after each file, so the same number serves all
  // eight in turn.
  utilities::getFreeLuNumber(unit);
  writeTable(unit, "uniformTable.txt", {cu, cp, cq, {"x (uniform)", &uniform}, {"fx (uniform)", &fUniform}});
  writeTable(unit, "expTable.txt",
             {cu, cp, cq, {"x (exp)", &exp}, {"x (exp, trans)", &expTrans}, {"fx (exp)", &fExp}});
  writeTable(unit, "logNTable.txt",
             {cu, cp, cq, {"x (logN)", &logN}, {"x (logN(II))", &logNII}, {"x (logN_trans)", &logNTrans},
              {"x (logN(II)_trans)", &logNIITrans}, {"fx (logN)", &fLogN}, {"fx (logN(II))", &fLogNII}});
  writeTable(unit, "gumbelTable.txt",
             {cu, cp, cq, {"x (gumbel)", &gumbel}, {"x (gumbel(II))", &gumbelII}, {"x (gumbel_trans)", &gumbelTrans},
              {"x (gumbel(II)_trans)", &gumbelIITrans}, {"fx (gumbel)", &fGumbel}, {"fx (gumbel(II))", &fGumbelII}});
  writeTable(unit, "weibullTable.txt",
             {cu, cp, cq, {"x (weibull)", &weibull}, {"x (weibull_trans)", &weibullTrans}, {"fx (weibull)", &fWeibull},
              {"fx (weibull_trans)", &fWeibullTrans}});
  writeTable(unit, "rayleighTable.txt",
             {cu, cp, cq, {"x (rayleigh)", &rayleigh}, {"x (rayleigh_trans)", &rayleighTrans},
              {"fx (rayleigh)", &fRayleigh}, {"fx (rayleigh_trans)", &fRayleighTrans}});
  writeTable(unit, "paretoTable.txt",
             {cu, cp, cq, {"x (pareto - sh < 0)", &paretoNegative}, {"x (pareto - sh = 0)", &paretoZero},
              {"x (pareto - sh > 0)", &paretoPositive}, {"x (pareto - sh > 0, trans)", &paretoPositiveTrans},
              {"fx (pareto - sh < 0)", &fParetoNegative}, {"fx (pareto - sh = 0)", &fParetoZero},
              {"fx (pareto - sh > 0)", &fParetoPositive}, {"fx (pareto - sh > 0, trans)", &fParetoPositiveTrans}});
  // Written after the wider Pareto table. The header loop stops at this table's five columns, so
  // the titles left over in titleTable do not appear.
  writeTable(unit, "triangularTable.txt",
             {cu, cp, cq, {"x (triangular)", &triangular}, {"fx (triangular)", &fTriangular}});
}

} // namespace suites_probabilistic
