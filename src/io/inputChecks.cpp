/*
 * Input tables are held here to declared domains before a calculation uses them. One list of
 * entries states, per table and field, which values are allowed and under what condition; a second
 * list does so for the parameters of each distribution type. Both are built once, on first use.
 * Single records, number sets and arrays are tested against them as they are handed in, with
 * refusals going to the reader's reject. The checks on the filled allData then look across tables,
 * at missing distributions and at the work a method asks for, and set inputRefused when they
 * refuse. A check returns false on refusal and mostly goes on, so that one run reports several
 * errors.
 */
#include "io/inputChecks.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <map>
#include <set>
#include <string>

#include "feedback/feedback.h"
#include "hydraulics/hydraulicStatistics.h"
#include "io/valueLists.h"
#include "platform/fixedText.h"
#include "platform/freeFormatRead.h"
#include "platform/textFormat.h"
#include "probabilistic/correlationModels.h"
#include "probabilistic/distributionFunctions.h"
#include "probabilistic/evaluationBound.h"
#include "probabilistic/probabilisticData.h"

namespace io {

namespace {

// ---- Building domains ----------------------------------------------------------------------------

valueDomain ofKind(domainKind kind) {
  // The starting point of the builders below: it sets only the kind, and each builder then fills
  // in just the members that withinDomain and domainText read for that kind.
  valueDomain d;
  d.kind = kind;
  return d;
}
valueDomain anyNumber() { return ofKind(domainKind::anyNumber); }
// Declares a field of whole numbers without a limit. This kind is not among those of checkedHere,
// so checkFields passes such a field over.
valueDomain anyInteger() { return ofKind(domainKind::anyInteger); }
// An id or a count. Like logical and notUsed it documents the field only: checkedHere leaves the
// kind out, and withinDomain accepts any value for it.
valueDomain identifier() { return ofKind(domainKind::identifier); }
valueDomain logical() { return ofKind(domainKind::logical); }
// A stored result may be NaN (not computed); a computed one may be held to [low, high].
valueDomain storedResult(double low = -unbounded, double high = unbounded) {
  valueDomain d = ofKind(domainKind::storedResult);
  d.low = low;
  d.high = high;
  return d;
}
// Serves both for record fields that are not kept and for distribution parameters that a type does
// not have; neither is ever tested.
valueDomain notUsed() { return ofKind(domainKind::notUsed); }
valueDomain nonZero() { return ofKind(domainKind::nonZero); }

// Both ends belong to the range unless flagged open. An end of plus or minus unbounded sets no
// limit, yet infinity itself is still refused, because withinDomain asks for a finite value first.
// The other range builders start from this one and then change only the kind.
valueDomain realRange(double low, double high, bool lowOpen = false, bool highOpen = false) {
  valueDomain d = ofKind(domainKind::realRange);
  d.low = low;
  d.high = high;
  d.lowOpen = lowOpen;
  d.highOpen = highOpen;
  return d;
}
valueDomain atLeast(double low) { return realRange(low, unbounded); }
// The distance from the origin, in u-space, within which a method may look for a design point:
// FORM counts no |beta| of 40 or more.
constexpr double largestU = 40.0;

// An angle of a wind direction names a direction whatever its number of turns, but the wind
// directions of the hydraulic results are matched to the calculation's within 0.1 degree, which a
// real tells apart only below 2^50 degrees (about 1.1e15): beyond that the angle matches nothing,
// not even itself.
valueDomain windDirectionAngle() { return realRange(-windDirectionAngleBound, windDirectionAngleBound, true, true); }
valueDomain above(double low) { return realRange(low, unbounded, true); }
// Changing the kind after realRange keeps the bounds as they are; withinDomain applies the same
// bounds test to both kinds and makes no separate test for a whole number.
valueDomain integersFrom(int low) {
  valueDomain d = realRange(low, unbounded);
  d.kind = domainKind::integerRange;
  return d;
}
valueDomain integers(int low, int high) {
  valueDomain d = realRange(low, high);
  d.kind = domainKind::integerRange;
  return d;
}
// The order of the list does not matter to the test, but domainText prints the codes in this
// order, so ascending lists read best in the messages.
valueDomain codes(std::vector<int> list) {
  valueDomain d = ofKind(domainKind::codes);
  d.codes = std::move(list);
  return d;
}
// What parameter k (1 to 4) may hold depends on the distribution type of the same record, so no
// range can be given here. checkParameters finds it through the distributionDomain of the type.
valueDomain parameter(int k) {
  valueDomain d = ofKind(domainKind::distributionParameter);
  d.parameter = k;
  return d;
}
// The field holds only the key of a set of numbers. The numbers themselves are tested by
// checkNumberSet, against the columns that setDomainOf gives for this kind.
valueDomain numberSet(numberSetKind kind) {
  valueDomain d = ofKind(domainKind::numberSet);
  d.set = kind;
  return d;
}
// A range that the method enforces by itself, by correcting a value outside it. The kind is left
// out of checkedHere, so such a value is not refused with its record; the entry's remark tells
// what it is corrected to.
valueDomain corrected(double low, double high, bool lowOpen = false, bool highOpen = false) {
  valueDomain d = realRange(low, high, lowOpen, highOpen);
  d.kind = domainKind::correctedByMethod;
  return d;
}
// For a number written in a text field. The bounds apply to the number that readNumberText takes
// from the text, not to the text itself.
valueDomain numberText(double low, bool lowOpen) {
  valueDomain d = realRange(low, unbounded, lowOpen);
  d.kind = domainKind::numberText;
  return d;
}

// An entry with this condition is skipped when a record is delivered and tested only through
// checkStochasticRecord, so a deterministic variable may carry leftover values in these fields.
domainCondition stochastic() { return {true, {}}; }
// The entry applies when the record's integer field holds one of the values: whenField("method",
// {5}) applies to a record with method 5 and not to one with method 4. With ofStochastic true, the
// entry also waits for the stochastic pass.
domainCondition whenField(std::string_view field, std::vector<int> values, bool ofStochastic = false) {
  return {ofStochastic, {{field, std::move(values), false}}};
}
// The reverse of whenField: the entry applies when the value is not in the list. With the list {0}
// on an id field it applies as soon as an id is filled in.
domainCondition unlessField(std::string_view field, std::vector<int> values, bool ofStochastic = false) {
  return {ofStochastic, {{field, std::move(values), true}}};
}

// The methods that sample, and those that run FORM (alone or after a sampling method).
const std::vector<int> samplingMethods = {probabilistic::methodCrudeMonteCarlo,
                                          probabilistic::methodDirectionalSampling,
                                          probabilistic::methodImportanceSampling,
                                          probabilistic::methodFORMThenDirectionalSampling,
                                          probabilistic::methodDirectionalSamplingThenFORM,
                                          probabilistic::methodCrudeMonteCarloThenFORM,
                                          probabilistic::methodImportanceSamplingThenFORM};
// The combined methods stand in this list and in samplingMethods, so for them both the FORM fields
// and the sampling fields of the numerics table apply. A new combination has to be added to every
// list it belongs to.
const std::vector<int> formMethods = {probabilistic::methodFORM, probabilistic::methodFORMThenDirectionalSampling,
                                      probabilistic::methodDirectionalSamplingThenFORM,
                                      probabilistic::methodCrudeMonteCarloThenFORM,
                                      probabilistic::methodImportanceSamplingThenFORM};
// The methods whose sampling is directional sampling.
const std::vector<int> directionalMethods = {probabilistic::methodDirectionalSampling,
                                             probabilistic::methodFORMThenDirectionalSampling,
                                             probabilistic::methodDirectionalSamplingThenFORM};

constexpr int strengthVariables = NATIVEIO_TABLE_STRENGTH_VARIABLES;
constexpr int loadVariables = NATIVEIO_TABLE_LOAD_VARIABLES;
constexpr int strengthDistributions = NATIVEIO_TABLE_STRENGTH_DISTRIBUTIONS;
constexpr int loadDistributions = NATIVEIO_TABLE_LOAD_DISTRIBUTIONS;

// The fields shared by the two variable tables (5 and 30).
void addVariableFields(std::vector<fieldDomain>& t, int table) {
  // Both tables have the same fields. The ones that mean something only for a load variable get a
  // notUsed entry for a strength variable, so that the field is still declared for either table.
  const bool load = table == loadVariables;
  // The members of an entry are, in order: the table, the field name, the domain, a description
  // that goes into the messages, a remark for the reader of the list, and the condition. An empty
  // condition means that the entry applies to each record.
  t.push_back({table, "id", identifier(), "the id of the variable", "", {}});
  t.push_back({table, "inputVariable", identifier(), "the hydraulic input variable the variable provides",
               "0: none", {}});
  if (load) {
    // No code is refused, since an unlisted type counts as an ordinary load variable. Types 3, 9
    // and 13 are treated apart in checkLoadVariables, and type 3 in stochasticVariablesOf as well.
    t.push_back({table, "loadVariableType", anyInteger(), "the type of the load variable",
                 "3 duration, 5 seiche water level, 6 wind speed, 9 uncertainty, 11 seiche factor, 13 and 14 lake "
                 "station; any other an ordinary load variable",
                 {}});
  } else {
    t.push_back({table, "loadVariableType", notUsed(), "no type: a strength variable", "", {}});
  }
  t.push_back({table, "isStochast", logical(), "whether the variable is stochastic", "", {}});
  // rhoX and rhoT enter the upscaling over length and time through their square roots; the
  // weighting with a wind direction's probability squares the correlation it builds from rhoW, so
  // a negative rhoW would count as the positive one.
  t.push_back({table, "rhoX", realRange(0.0, 1.0), "the correlation in space", "", {}});
  t.push_back({table, "rhoT", realRange(0.0, 1.0), "the correlation in time", "", {}});
  t.push_back({table, "rhoW", realRange(0.0, 1.0),
               "the correlation between wind directions (the weighting with a direction's probability squares it)",
               "", {}});
  // A time scale of 0 is refused because the lower end is open. A text such as 'Constant' passes,
  // as readNumberText finds no number in it and checkFields then leaves the entry alone.
  t.push_back({table, "timeScale", numberText(0.0, true), "the time scale",
               "'Constant': the variable takes the calculation period; a text that holds no number is "
               "refused where it is read as one",
               {}});
  if (load) {
    t.push_back({table, "supportX", anyNumber(), "the x of the support point", "", {}});
    t.push_back({table, "supportY", anyNumber(), "the y of the support point", "", {}});
  } else {
    t.push_back({table, "supportX", notUsed(), "no support point: a strength variable", "", {}});
    t.push_back({table, "supportY", notUsed(), "no support point: a strength variable", "", {}});
  }
  t.push_back({table, "reservedInteger", notUsed(), "not kept", "", {}});
  t.push_back({table, "reservedReal", notUsed(), "not kept", "", {}});
}

// The fields of the submechanism layout (tables 6 and 56).
void addSubmechanismFields(std::vector<fieldDomain>& t, int table) {
  // The preparatory table shares the layout but not the meaning. Its number fields are declared as
  // not used and the function returns early, or the code lists below would refuse records whose
  // numbers nobody reads.
  if (table == NATIVEIO_TABLE_PREPARATORY_TEXTS) {
    for (std::string_view f : {"subMechanismId", "model", "hydraulicLoadType", "wavePeriodSequence",
                               "nrStrengthVariables", "isBetaCorrectionWavesOffLand", "maxCores"}) {
      t.push_back({table, f, notUsed(), "of the preparatory submechanism only the texts are taken", "", {}});
    }
    return;
  }
  t.push_back({table, "subMechanismId", identifier(), "the id of the submechanism", "", {}});
  t.push_back({table, "model", anyInteger(), "the model code of the submechanism", "", {}});
  // The list has a gap: load type 2 is refused.
  t.push_back({table, "hydraulicLoadType", codes({0, 1, 3, 4, 5, 6}), "the hydraulic load type",
               "0 no hydraulic load, 1 water level only, 3 to 6 water level and waves", {}});
  // The condition keeps a submechanism without waves from being refused for an empty sequence:
  // load type 1 with sequence 0 passes, load type 3 with sequence 0 does not.
  t.push_back({table, "wavePeriodSequence", codes({3456, 4356, 5346, 6345}), "the wave-period sequence",
               "read only with waves (load types 3 to 6)", whenField("hydraulicLoadType", {3, 4, 5, 6})});
  t.push_back({table, "nrStrengthVariables", identifier(), "the number of strength variables", "", {}});
  t.push_back({table, "isBetaCorrectionWavesOffLand", logical(), "the beta correction for waves off land", "", {}});
  t.push_back({table, "maxCores", integersFrom(1), "the most processor cores", "", {}});
}

// Serves the strength distributions of the section and the preparatory variables, which share a
// layout. For the latter the values are replaced before use, so every field is declared as not
// used and the function returns early.
void addDistributionFields(std::vector<fieldDomain>& t, int table) {
  if (table == NATIVEIO_TABLE_PREPARATORY_VARIABLES) {
    for (std::string_view f : {"variableId", "deterministicValue", "distributionType", "parameter1", "parameter2",
                               "parameter3", "parameter4", "deviationType", "variationCoefficient",
                               "correlationLength"}) {
      t.push_back({table, f, notUsed(), "replaced by the preparatory library's own stochasts before any use", "", {}});
    }
    return;
  }
  t.push_back({table, "variableId", identifier(), "the strength variable", "", {}});
  t.push_back({table, "deterministicValue", anyNumber(), "the value of the variable when it is deterministic", "", {}});
  // Only tested for a stochastic variable. The list comes from strengthDistributionTypes, which
  // checkStochasticRecord consults too, so the two cannot drift apart.
  t.push_back({table, "distributionType", codes(strengthDistributionTypes()), "the distribution type",
               "-1 and 0: the deterministic value", stochastic()});
  for (int k = 1; k <= 4; ++k) {
    static constexpr std::string_view names[] = {"parameter1", "parameter2", "parameter3", "parameter4"};
    // The array starts at 0 and the parameters at 1, hence k - 1. checkFields does not test these
    // entries; checkParameters does, once the distribution type is known.
    t.push_back({table, names[k - 1], parameter(k), "a parameter of the distribution", "", stochastic()});
  }
  // This field has two entries whose conditions exclude each other, so at most one applies to a
  // record. Deviation type 0 is accepted for distribution types 2 and 4 and refused for type 18 by
  // the entry below.
  t.push_back({table, "deviationType", codes({0, 1}), "the deviation type",
               "1: parameter2 is the standard deviation; 0: the mean times the variation coefficient",
               whenField("distributionType", {2, 4}, true)});
  t.push_back({table, "deviationType", codes({1}), "the deviation type of a Rayleigh distribution",
               "the variation coefficient is not allowed", whenField("distributionType", {18}, true)});
  // Both tests must hold: the coefficient matters only for distribution types 2 and 4, and only
  // when deviation type 0 says that the standard deviation is to be derived from it. With
  // deviation type 1 a negative coefficient is left alone.
  t.push_back({table, "variationCoefficient", atLeast(0.0), "the variation coefficient",
               "with the mean, a standard deviation of 0 or more",
               {true, {{"distributionType", {2, 4}, false}, {"deviationType", {0}, false}}}});
  t.push_back({table, "correlationLength", atLeast(0.0), "the correlation length",
               "0: the variable takes no part in the correlation over the section's length", {}});
}

// Distribution records of load variables hold one variable for one wind direction. Much of what
// they refer to lies in number sets, of which the record has only the key and the number of rows.
void addLoadDistributionFields(std::vector<fieldDomain>& t) {
  constexpr int table = loadDistributions;
  t.push_back({table, "loadVariableId", identifier(), "the load variable", "", {}});
  t.push_back({table, "windDirectionPosition", identifier(), "the wind direction", "", {}});
  t.push_back({table, "distributionType", codes(loadDistributionTypes()), "the distribution type",
               "-1: no distribution for this wind direction", stochastic()});
  for (int k = 1; k <= 4; ++k) {
    static constexpr std::string_view names[] = {"parameter1", "parameter2", "parameter3", "parameter4"};
    // With correlation model 5 these fields do not hold parameters of the distribution type, so
    // checkStochasticRecord tests them as constants of the model and skips the domains of the
    // type.
    t.push_back({table, names[k - 1], parameter(k), "a parameter of the distribution",
                 "with correlation model 5 the four parameters are the model's constants c5 .. c8: c5 not 0, c8 "
                 "in [0, 1)",
                 stochastic()});
  }
  t.push_back({table, "partnerVariable", identifier(), "the partner of a correlated variable", "", {}});
  t.push_back({table, "nrCorrelationParameters", anyInteger(), "the number of correlation parameters",
               "reported when positive", {}});
  t.push_back({table, "correlationModel", codes({0, 1, 4, 5}), "the correlation model",
               "0 independent, 1 complete, 4 SLV, 5 Quenlow", stochastic()});
  // The first of three entries for this field. The correlation model of the record picks one:
  // model 4 asks for 0 or more, model 5 for a finite number, and models 0 and 1 do not read it.
  t.push_back({table, "correlationParameter1", atLeast(0.0), "the spread c1 of the SLV correlation", "",
               whenField("correlationModel", {4}, true)});
  t.push_back({table, "correlationParameter1", anyNumber(), "the constant c1 of the Quenlow correlation", "",
               whenField("correlationModel", {5}, true)});
  t.push_back({table, "correlationParameter2", nonZero(), "the constant c2 of the Quenlow correlation", "",
               whenField("correlationModel", {5}, true)});
  t.push_back({table, "correlationParameter3", anyNumber(), "the constant c3 of the Quenlow correlation", "",
               whenField("correlationModel", {5}, true)});
  t.push_back({table, "correlationParameter4", anyNumber(), "the constant c4 of the Quenlow correlation", "",
               whenField("correlationModel", {5}, true)});
  for (std::string_view f : {"correlationParameter1", "correlationParameter2", "correlationParameter3",
                             "correlationParameter4"}) {
    // Declared for completeness: with models 0 and 1 a leftover value in these fields is accepted,
    // whatever it is.
    t.push_back({table, f, notUsed(), "a correlation constant that the model does not take", "",
                 whenField("correlationModel", {0, 1})});
  }
  t.push_back({table, "durationLineType", codes({0, 1, 2, 3}), "the duration-line type",
               "0 none, 1 a cubic of the coefficients, 2 the table, 3 the table interpolated in ln(duration)",
               stochastic()});
  // Where the field holds several elements, checkFields applies the one entry to each of them and
  // puts the element number in the message. The entry has no condition, so the coefficients must
  // be finite for a deterministic variable as well.
  t.push_back({table, "durationLineCoefficients", anyNumber(), "a coefficient of the cubic duration line", "", {}});
  t.push_back({table, "risePerWindDirection", anyNumber(), "the rise per wind direction", "", {}});
  t.push_back({table, "distributionParametersId", identifier(), "equal ids: equal parameters", "", {}});
  t.push_back({table, "distributionTableId", identifier(), "equal ids: equal tables", "", {}});
  t.push_back({table, "nrDistributionElements", identifier(), "the rows of the distribution table", "", {}});
  // Which columns and orders the set must have depends on the distribution type of the same
  // record, so checkNumberSet needs that type along with the values.
  t.push_back({table, "distributionTableSetId", numberSet(numberSetKind::distributionTable),
               "the distribution table", "", {}});
  t.push_back({table, "nrPeakDurationElements", identifier(), "the rows of the peak-duration table", "", {}});
  t.push_back({table, "peakDurationTableSetId", numberSet(numberSetKind::peakDurations), "the peak-duration table",
               "", {}});
  t.push_back({table, "nrDurationLineElements", identifier(), "the rows of the duration line", "", {}});
  t.push_back({table, "durationLineTableSetId", numberSet(numberSetKind::durationLine), "the duration line", "", {}});
  t.push_back({table, "riseTargetVariable", identifier(), "the variable this one is added to", "0: none", {}});
  t.push_back({table, "isStochast", logical(), "0: the load variable is made deterministic", "", {}});
  t.push_back({table, "nrCorrectionFactors", identifier(), "the number of correction factors", "", {}});
  t.push_back({table, "nrCorrectionPairs", identifier(), "the rows of the correction factors", "", {}});
  t.push_back({table, "correctionPairsSetId", numberSet(numberSetKind::correctionFactors),
               "the correction factors of the scheme APT", "", {}});
  t.push_back({table, "uncertaintyParametersSetId", numberSet(numberSetKind::uncertaintyRows),
               "the rows of the statistical uncertainty", "", {}});
  t.push_back({table, "uncertaintyVariableId", identifier(), "the uncertainty variable acting on this one", "0: none",
               {}});
  // Without an uncertainty variable (id 0) the type and the way of acting are not read and may
  // hold anything; with one, both must be in their lists.
  t.push_back({table, "uncertaintyDistributionType", codes(uncertaintyDistributionTypes()),
               "the distribution type of the statistical uncertainty", "",
               unlessField("uncertaintyVariableId", {0}, true)});
  t.push_back({table, "uncertaintyType", codes({1, 2, 3, 4}), "the way the uncertainty acts",
               "1 added, 2 multiplied, 3 added and 4 multiplied with a floor of 0",
               unlessField("uncertaintyVariableId", {0}, true)});
  t.push_back({table, "nrUncertaintyElements", identifier(), "the number of uncertainty elements", "", {}});
  t.push_back({table, "nrUncertaintyRows", identifier(), "the rows of the statistical uncertainty", "", {}});
}

// Most entries depend on the method of the record, so a setting of a method that is not chosen
// cannot cause a refusal. Entries made with corrected are not refused here either; the work that
// the settings ask for is weighed later, in checkComputationWork.
void addNumericsFields(std::vector<fieldDomain>& t) {
  constexpr int table = NATIVEIO_TABLE_NUMERICS;
  t.push_back({table, "subMechanismPosition", identifier(), "the submechanism", "", {}});
  t.push_back({table, "method", codes({1, 3, 4, 5, 6, 11, 12, 13, 14}), "the probabilistic method",
               "1 FORM, 3 crude Monte Carlo, 4 directional sampling, 5 numerical integration, 6 importance sampling, "
               "11 to 14 their combinations",
               {}});
  t.push_back({table, "formStartMethod", anyInteger(), "the start method of FORM",
               "the start vector of the computation's set-up for 7, 8 and 9", {}});
  // The FORM settings below are of the corrected kind: 0 iterations pass this list without a
  // message, and the method itself raises them to 1.
  t.push_back({table, "formNumberOfIterations", corrected(1, unbounded), "the iterations of FORM",
               "below 1 corrected to 1; a cap (FORM stops at convergence): above the bound on limit-state evaluations "
               "corrected to it",
               whenField("method", formMethods)});
  t.push_back({table, "formRelaxationFactor", corrected(0.0, 1.0, true, true), "the relaxation factor of FORM",
               "outside (0, 1) corrected to 0.75", whenField("method", formMethods)});
  t.push_back({table, "formEpsBeta", corrected(0.0, unbounded, true), "the relative accuracy of beta of FORM",
               "0 or less corrected to 0.01", whenField("method", formMethods)});
  t.push_back({table, "formEpsZfunc", corrected(0.0, unbounded, true), "the relative accuracy of z of FORM",
               "0 or less corrected to 0.01", whenField("method", formMethods)});
  t.push_back({table, "formEpsHOH", notUsed(), "read by no method", "", {}});
  // Unlike the settings around it, this one is refused when outside its range, but only for a
  // sampling method: with FORM alone a value of -1 is not looked at.
  t.push_back({table, "dsStartMethod", integers(0, 30081), "the seed option of the sampling methods",
               "0: seeded from the clock", whenField("method", samplingMethods)});
  // A list of one code, so the message reads "be 1" and not "be one of 1".
  t.push_back({table, "dSIterationMethod", codes({1}), "the line search of directional sampling", "",
               whenField("method", directionalMethods)});
  // No bounds, since too few samples are corrected by the methods and too many are a matter of
  // work: checkComputationWork refuses the fewest that would pass the bound on limit-state
  // evaluations.
  t.push_back({table, "dsMinNumberOfIterations", corrected(-unbounded, unbounded),
               "the fewest samples or directions",
               "above the most: directional sampling takes it down to the most, the other methods raise the most to "
               "it; work that must be done: "
               "refused beyond the bound on limit-state evaluations",
               whenField("method", samplingMethods)});
  t.push_back({table, "dsMaxNumberOfIterations", corrected(1, unbounded), "the most samples or directions",
               "below the fewest corrected to the fewest; a cap (sampling stops at the variation coefficient): "
               "above the bound on limit-state evaluations corrected to it",
               whenField("method", samplingMethods)});
  t.push_back({table, "dsVarCoefficient", corrected(0.0, unbounded, true), "the variation coefficient aimed at",
               "0 or less corrected to 0.1", whenField("method", samplingMethods)});
  t.push_back({table, "niUMin", corrected(-unbounded, unbounded), "the lowest u of numerical integration",
               "above the highest: the highest corrected to it", whenField("method", {5})});
  t.push_back({table, "niUMax", corrected(-unbounded, unbounded), "the highest u of numerical integration",
               "below the lowest corrected to it", whenField("method", {5})});
  // The cost depends on the number of stochastic variables too, which this record does not know.
  // checkComputationWork combines the two once the whole input is there.
  t.push_back({table, "niNumberOfIntervals", corrected(1, unbounded), "the intervals of numerical integration",
               "below 1 corrected to 1; intervals^n cells are bounded by the limit-state evaluations",
               whenField("method", {5})});
}

void addSectionFields(std::vector<fieldDomain>& t) {
  constexpr int table = NATIVEIO_TABLE_SECTION;
  t.push_back({table, "sectionId", identifier(), "the section", "", {}});
  t.push_back({table, "presentationSectionId", identifier(), "the presentation section", "", {}});
  // Each row of stationFieldNames holds the field names of one station, picked here by their place
  // in the row. The loop therefore depends on the order of that array: a name inserted there
  // shifts the places below. Places 2, 5, 9 and 11 get no entry.
  for (const auto& names : nativeIo::layoutFields::stationFieldNames) {
    t.push_back({table, names[0], identifier(), "the station", "", {}});
    t.push_back({table, names[1], anyInteger(), "the station code", "", {}});
    t.push_back({table, names[3], anyNumber(), "the x of the station", "", {}});
    t.push_back({table, names[4], anyNumber(), "the y of the station", "", {}});
    t.push_back({table, names[6], anyNumber(), "the correction of the station's water level", "", {}});
    t.push_back({table, names[7], identifier(), "the hydraulic location of the station", "0: none", {}});
    t.push_back({table, names[8], identifier(), "the track of the station", "0: none", {}});
    t.push_back({table, names[10], identifier(), "the region of the station", "0: none", {}});
    t.push_back({table, names[12], identifier(), "a load variable of a support point's water level", "0: none", {}});
    t.push_back({table, names[13], identifier(), "a hydraulic location of a lake support", "0: none", {}});
    t.push_back({table, names[14], identifier(), "a lake station of a support", "0: none", {}});
    t.push_back({table, names[15], anyNumber(), "a coordinate of a lake support", "", {}});
  }
  t.push_back({table, "ringCoordinateBegin", anyNumber(), "the ring coordinate of the section's begin", "", {}});
  t.push_back({table, "ringCoordinateEnd", anyNumber(), "the ring coordinate of the section's end", "", {}});
  t.push_back({table, "xCoordinate", anyNumber(), "the x of the section", "", {}});
  t.push_back({table, "yCoordinate", anyNumber(), "the y of the section", "", {}});
  // A percentage, not a fraction: 50 lies halfway between the stations, while 0.5 lies almost at
  // the first one.
  t.push_back({table, "relativePosition", realRange(0.0, 100.0), "the position between the two stations, percent",
               "0 at the first station, 100 at the second", {}});
  t.push_back({table, "normal", anyNumber(), "the dike normal, degrees", "any angle names a direction", {}});
  t.push_back({table, "length", atLeast(0.0), "the length of the section", "0: a cross section on its own", {}});
}

// Builds the whole list in one go; fieldDomains keeps the result. The order of the tables has no
// effect on the look-ups, but among entries of the same table and field findFieldDomain returns
// the first, and checkFields reports in the order in which they are added here.
std::vector<fieldDomain> makeFieldDomains() {
  std::vector<fieldDomain> t;
  t.push_back({NATIVEIO_TABLE_AREA, "areaId", notUsed(), "not kept", "", {}});
  t.push_back({NATIVEIO_TABLE_PROJECT, "projectId", notUsed(), "not kept", "", {}});
  t.push_back({NATIVEIO_TABLE_MECHANISM, "configuredMechanismId", identifier(), "the mechanism", "", {}});
  t.push_back({NATIVEIO_TABLE_MECHANISM, "mainMechanismId", identifier(), "the main mechanism", "", {}});
  t.push_back({NATIVEIO_TABLE_MECHANISM, "statisticSet", identifier(), "the statistic set", "", {}});
  t.push_back({NATIVEIO_TABLE_MECHANISM_MODEL, "mechanismModel", anyInteger(), "the model code of the mechanism", "",
               {}});
  addVariableFields(t, strengthVariables);
  addSubmechanismFields(t, NATIVEIO_TABLE_SUBMECHANISMS);
  {
    constexpr int table = NATIVEIO_TABLE_FAULT_TREES;
    t.push_back({table, "faultTreeId", identifier(), "the fault tree", "", {}});
    for (std::string_view f : {"branch1SubMechanismPosition", "branch2SubMechanismPosition",
                               "branch1FaultTreePosition", "branch2FaultTreePosition"}) {
      t.push_back({table, f, identifier(), "a branch of the fault tree", "0 or less: none", {}});
    }
    t.push_back({table, "isAnd", logical(), "AND or OR", "", {}});
  }
  t.push_back({NATIVEIO_TABLE_VARIABLE_LINKS, "subMechanismPosition", identifier(), "the submechanism", "", {}});
  t.push_back({NATIVEIO_TABLE_VARIABLE_LINKS, "variableId", identifier(), "the strength variable", "", {}});
  addSectionFields(t);
  {
    constexpr int table = NATIVEIO_TABLE_DESIGN_SETTINGS;
    t.push_back({table, "designMethod", codes({0, 1, 2, 3, 4, 5, 6, 7}), "the design method", "", {}});
    t.push_back({table, "strengthDesignVariableId", identifier(), "the strength design variable", "0: none", {}});
    t.push_back({table, "loadDesignVariableId", identifier(), "the load design variable", "0: none", {}});
    // One entry covers different quantities held in a single field, so nothing tighter than a
    // finite number can be asked of them together.
    t.push_back({table, "designIterationValues", anyNumber(),
                 "a value of the design iteration (table start, end and step, start minimum and maximum, bounds, "
                 "beta aimed at)",
                 "", {}});
  }
  t.push_back({NATIVEIO_TABLE_SWELL, "swellHeight", atLeast(0.0), "the height of the swell", "0: no swell", {}});
  t.push_back({NATIVEIO_TABLE_SWELL, "swellPeriod", atLeast(0.0), "the period of the swell", "", {}});
  t.push_back({NATIVEIO_TABLE_PROFILE_POINTS, "x", anyNumber(), "the x of a profile point", "", {}});
  t.push_back({NATIVEIO_TABLE_PROFILE_POINTS, "z", anyNumber(), "the z of a profile point", "", {}});
  // A factor of 0 is refused, as the range is open at its lower end.
  t.push_back({NATIVEIO_TABLE_PROFILE_POINTS, "roughness", above(0.0), "the roughness factor of a profile segment",
               "", {}});
  t.push_back({NATIVEIO_TABLE_FORELAND_POINTS, "x", anyNumber(), "the x of a foreland point", "", {}});
  t.push_back({NATIVEIO_TABLE_FORELAND_POINTS, "z", anyNumber(), "the z of a foreland point", "", {}});
  // Code 1 is not among the models and is refused.
  t.push_back({NATIVEIO_TABLE_FORELAND_MODEL, "model", codes({0, 2, 3}), "the foreland model",
               "0 none, 2 energy decay, 3 roller model", {}});
  {
    constexpr int table = NATIVEIO_TABLE_WIND_DIRECTIONS;
    t.push_back({table, "windDirectionId", identifier(), "the wind direction", "", {}});
    t.push_back({table, "angle", windDirectionAngle(),
                 "the angle of the wind direction, degrees (matched within 0.1 degree)", "", {}});
    // Each probability is tested on its own with its record. The sum needs all wind directions, so
    // checkWindDirectionSum looks at it afterwards and only warns.
    t.push_back({table, "probability", realRange(0.0, 1.0), "the probability",
                 "0: a wind direction that never occurs; a sum other than 1 is a warning", {}});
    for (std::string_view f : {"reservedReal1", "reservedReal2", "reservedReal3"}) {
      t.push_back({table, f, notUsed(), "not kept", "", {}});
    }
  }
  {
    constexpr int table = NATIVEIO_TABLE_WIND_WAVES;
    t.push_back({table, "windDirectionId", notUsed(), "not kept: the rows follow the wind directions", "", {}});
    t.push_back({table, "isUsed", logical(), "whether the wind direction is computed", "", {}});
    t.push_back({table, "setupHeight", anyNumber(), "the wave set-up", "", {}});
    t.push_back({table, "waveReductionFactor", atLeast(0.0), "the factor on the wave height",
                 "1: as computed, 0: no waves", {}});
  }
  t.push_back({NATIVEIO_TABLE_FETCHES, "windDirectionId", notUsed(), "not kept: the rows follow the wind directions",
               "", {}});
  t.push_back({NATIVEIO_TABLE_FETCHES, "nrFetchAreas", identifier(), "the number of fetch areas", "", {}});
  {
    constexpr int table = NATIVEIO_TABLE_FETCH_AREAS;
    t.push_back({table, "windDirectionPosition", identifier(), "the wind direction", "", {}});
    t.push_back({table, "areaNumber", notUsed(), "not kept", "", {}});
    t.push_back({table, "length", atLeast(0.0), "the length of a fetch area", "", {}});
    t.push_back({table, "bottom", anyNumber(), "the bottom level of a fetch area", "", {}});
  }
  addDistributionFields(t, strengthDistributions);
  addNumericsFields(t);
  // Scheme 0 passes here on purpose: input without a scheme can still be read, and the refusal
  // comes when a calculation asks for it.
  t.push_back({NATIVEIO_TABLE_CALCULATION_SCHEME, "calculationScheme", codes({0, 1, 2, 3}), "the calculation scheme",
               "1 FBC, 2 APT, 3 NTI; 0: the section's mechanism has none, which a calculation refuses where it "
               "takes its scheme",
               {}});
  t.push_back({NATIVEIO_TABLE_CALCULATION_SCHEME, "uncertaintyOption", codes({0, 1, 2, 3}), "the uncertainty option",
               "0 none, 1 all, 2 model uncertainties only, 3 statistical uncertainties only", {}});
  t.push_back({NATIVEIO_TABLE_HYDRAULIC_INPUT_VARIABLES, "variableId", identifier(), "an input variable", "", {}});
  t.push_back({NATIVEIO_TABLE_HYDRAULIC_RESULT_VARIABLES, "variableId", identifier(), "a result variable", "", {}});
  {
    constexpr int table = NATIVEIO_TABLE_SEICHES;
    t.push_back({table, "stationId", identifier(), "the station", "", {}});
    t.push_back({table, "nrPairs", identifier(), "the rows of the seiche table", "", {}});
    t.push_back({table, "setKey", numberSet(numberSetKind::seiches), "the seiche table", "", {}});
  }
  {
    constexpr int table = NATIVEIO_TABLE_LAKE_RESULTS;
    t.push_back({table, "implicDataId", identifier(), "the lake result", "", {}});
    t.push_back({table, "implicStationId", identifier(), "the lake station", "", {}});
    t.push_back({table, "windDirectionId", identifier(), "the wind direction", "", {}});
    t.push_back({table, "uncertaintyChoice", anyInteger(), "the uncertainty choice of the lake result", "", {}});
    t.push_back({table, "windspeed", atLeast(0.0), "the wind speed of a lake result", "", {}});
    t.push_back({table, "waterLevel", anyNumber(), "the water level of a lake result", "", {}});
    t.push_back({table, "pf", realRange(0.0, 1.0), "the failure probability of a lake result", "0: never", {}});
    t.push_back({table, "nrAlphas", identifier(), "the number of alphas", "", {}});
    t.push_back({table, "alphaSetId", numberSet(numberSetKind::lakeAlphas), "the alphas of a lake result", "", {}});
  }
  {
    constexpr int table = NATIVEIO_TABLE_RESULT_TABLES;
    t.push_back({table, "locationId", identifier(), "the hydraulic location", "", {}});
    t.push_back({table, "closingSituationId", identifier(), "the closing situation", "", {}});
    // The same open range as for the angles of the wind directions themselves, since
    // feedsResultTables compares the two with each other.
    t.push_back({table, "windDirectionAngle", windDirectionAngle(),
                 "the angle of the wind direction, degrees (matched within 0.1 degree)", "", {}});
    t.push_back({table, "variableId", identifier(), "the result variable",
                 "1 water level, 2 wave height, 3 to 6 wave periods, 7 wave direction; any other is refused where "
                 "the loads are computed",
                 {}});
    t.push_back({table, "repairNonDecreasingValues", logical(), "whether the values are made non-decreasing", "", {}});
    t.push_back({table, "nAxes", identifier(), "the number of axes", "", {}});
    t.push_back({table, "axisSizes", identifier(), "the points of an axis", "", {}});
    t.push_back({table, "axisVariableIds", identifier(), "the input variable of an axis", "0: none", {}});
  }
  // The name "values" is a fixed key: checkNumberArray looks up the entry of an array under it.
  // The rising order within an axis is not tested by this entry.
  t.push_back({NATIVEIO_TABLE_RESULT_AXIS_VALUES, "values", anyNumber(), "a point of an axis",
               "each axis rising from point to point, refused by the relations otherwise", {}});
  t.push_back({NATIVEIO_TABLE_RESULT_VALUES, "values", anyNumber(), "a value", "", {}});
  {
    constexpr int table = NATIVEIO_TABLE_CLOSING_SCENARIO_RULES;
    t.push_back({table, "closingSituationId", identifier(), "the closing situation", "", {}});
    for (std::string_view f : {"ruleData1", "ruleData2", "ruleData3", "ruleData4", "ruleId", "scenarioKey"}) {
      t.push_back({table, f, identifier(), "an integer of a closing-scenario rule", "", {}});
    }
    t.push_back({table, "probability", realRange(0.0, 1.0), "the probability of a closing-scenario rule", "", {}});
    t.push_back({table, "windDirectionPosition", identifier(), "the wind direction", "0: every wind direction", {}});
  }
  addVariableFields(t, loadVariables);
  addLoadDistributionFields(t);
  {
    constexpr int table = NATIVEIO_TABLE_STORED_RESULTS;
    for (std::string_view f : {"betaId", "parentBetaId", "secondParentBetaId", "ringCombinationMethod",
                               "presentationSectionId", "mainMechanismId", "mainMechanismCombinationMethod",
                               "sectionId", "mechanismId", "layerId", "alternativeId", "alphaSetId"}) {
      t.push_back({table, f, identifier(), "a key of a stored result", "-1: the level combined over; 0: none", {}});
    }
    // In percent, so the range ends at 100, where the other probabilities in this list end at 1.
    t.push_back({table, "probability", realRange(0.0, 100.0), "the share of a stored result's alternative, percent",
                 "", {}});
    // NaN stands for a result that was not computed and is accepted. An infinite beta is refused.
    t.push_back({table, "beta", storedResult(), "the beta of a stored result", "NaN: not computed", {}});
  }
  t.push_back({NATIVEIO_TABLE_MECHANISM_TEXTS, "mechanismId", notUsed(), "not kept", "", {}});
  t.push_back({NATIVEIO_TABLE_MECHANISM_TEXTS, "referencePeriodText", numberText(0.0, true),
               "the calculation period", "a text that holds no number is refused where it is read as one", {}});
  t.push_back({NATIVEIO_TABLE_DAM, "damType", codes({0, 1, 2, 3}), "the dam type",
               "0 none, 1 caisson, 2 vertical wall, 3 rubble mound", {}});
  t.push_back({NATIVEIO_TABLE_DAM, "damHeight", anyNumber(), "the height of the dam", "", {}});
  {
    constexpr int table = NATIVEIO_TABLE_CLOSING_CRITERIA;
    for (std::string_view f : {"closingCriterionId", "criterionCode", "criterionValue", "schemaKey", "schemaField",
                               "schemaValue", "resultId", "alphaVariableId"}) {
      t.push_back({table, f, identifier(), "a key of a closing criterion", "", {}});
    }
    for (std::string_view f : {"beta", "resultValue", "duration"}) {
      t.push_back({table, f, storedResult(), "a stored result of a closing criterion", "NaN: not computed", {}});
    }
    // An alpha is a component of a design point's unit vector: the combination of a criterion's
    // value points takes the sum of their products as a correlation, which beyond 1 has no meaning.
    t.push_back({table, "alpha", storedResult(-1.0, 1.0),
                 "an alpha of a closing criterion (a component of a unit vector)", "NaN: not computed", {}});
  }
  {
    constexpr int table = NATIVEIO_TABLE_STABILITY_RESULTS;
    t.push_back({table, "waterLevel", storedResult(), "the water level of a stability result", "NaN: not computed",
                 {}});
    t.push_back({table, "beta", storedResult(), "the beta of a stability result", "NaN: not computed", {}});
    t.push_back({table, "nrAlphas", identifier(), "the number of alphas", "", {}});
    // Only the key stands in the record. For this kind of set an alpha may be NaN, whereas the
    // alphas of a lake result must be numbers from -1 to 1; setDomainOf makes the difference.
    t.push_back({table, "alphaSetId", numberSet(numberSetKind::stabilityAlphas), "the alphas of a stability result",
                 "", {}});
  }
  t.push_back({NATIVEIO_TABLE_CLOSING_SITUATIONS, "closingSituationId", identifier(), "the closing situation", "",
               {}});
  t.push_back({NATIVEIO_TABLE_PREPARATORY_SUBMECHANISM, "subMechanismId", identifier(),
               "the preparatory submechanism", "0: none", {}});
  t.push_back({NATIVEIO_TABLE_PREPARATORY_SUBMECHANISM, "model", anyInteger(), "its model code", "", {}});
  t.push_back({NATIVEIO_TABLE_PREPARATORY_WATER_LEVELS, "waterLevel", anyNumber(), "a preparatory water level", "",
               {}});
  addDistributionFields(t, NATIVEIO_TABLE_PREPARATORY_VARIABLES);
  {
    constexpr int table = NATIVEIO_TABLE_MODEL_FACTORS;
    t.push_back({table, "stationId", identifier(), "the station", "", {}});
    t.push_back({table, "closingSituationId", identifier(), "the closing situation", "", {}});
    t.push_back({table, "resultVariableNumber", identifier(), "the result variable", "", {}});
    t.push_back({table, "mean", anyNumber(), "the mean of a model factor", "", {}});
    // 0 is accepted, so a factor without spread needs no special record.
    t.push_back({table, "standardDeviation", atLeast(0.0), "the standard deviation of a model factor",
                 "0: a fixed factor", {}});
  }
  addSubmechanismFields(t, NATIVEIO_TABLE_PREPARATORY_TEXTS);
  return t;
}

// ---- Distributions -----------------------------------------------------------------------------

parameterDomain unused() { return {"", notUsed()}; }
// A parameter that a type uses must get a name that is not empty, because checkParameters takes an
// empty role as the mark of an unused parameter and skips it.
parameterDomain role(std::string_view name, valueDomain domain) { return {name, std::move(domain)}; }

// Each entry gives the type code, its name, the domains of its four parameters, the relations
// between them, and whether its values come from a table. A relation names the lower and the upper
// parameter by number (from 1), says whether equality is refused, and gives the text of the
// message.
std::vector<distributionDomain> makeDistributionDomains() {
  const valueDomain spread = atLeast(0.0);  // a standard deviation: 0 is a fixed value
  const valueDomain positive = above(0.0);  // a scale, a shape, a rate
  std::vector<distributionDomain> d;
  // Type -1 has no parameters to test, so a record with it passes checkParameters whatever its
  // parameter fields hold.
  d.push_back({-1, "no distribution", {unused(), unused(), unused(), unused()}, {}, false});
  d.push_back({0, "deterministic", {role("value", anyNumber()), unused(), unused(), unused()}, {}, false});
  // The relation is not strict: bounds 3 and 3 are accepted and bounds 4 and 3 are refused.
  d.push_back({1, "uniform", {role("lower bound", anyNumber()), role("upper bound", anyNumber()), unused(), unused()},
               {{1, 2, false, "the lower bound must not lie above the upper bound"}}, false});
  d.push_back({2, "normal", {role("mean", anyNumber()), role("standard deviation", spread), unused(), unused()}, {},
               false});
  // Mean and spread belong to the logarithm, so unlike type 4 no relation between the mean and the
  // shift is needed: a mean below the shift is allowed.
  d.push_back({3, "lognormal",
               {role("mean of ln(x - shift)", anyNumber()), role("standard deviation of ln(x - shift)", spread),
                role("shift", anyNumber()), unused()},
               {}, false});
  // The relation runs from parameter 3 to parameter 1: the shift is the lower one. It is strict
  // because the logarithm of mean minus shift must exist: mean 2 with shift 2 is refused, mean 2
  // with shift 1.5 is accepted.
  d.push_back({4, "lognormal type 2",
               {role("mean", anyNumber()), role("standard deviation", spread), role("shift", anyNumber()), unused()},
               {{3, 1, true, "the mean must lie above the shift"}}, false});
  d.push_back({5, "exponential", {role("rate", positive), role("shift", anyNumber()), unused(), unused()}, {}, false});
  d.push_back({6, "Gumbel", {role("location", anyNumber()), role("scale parameter a", positive), unused(), unused()},
               {}, false});
  // The transform divides by the standard deviation of a Gumbel type 2 distribution.
  d.push_back({7, "Gumbel type 2", {role("mean", anyNumber()), role("standard deviation", positive), unused(), unused()},
               {}, false});
  d.push_back({8, "Weibull", {role("scale", positive), role("shape", positive), role("shift", anyNumber()), unused()},
               {}, false});
  d.push_back({9, "Rayleigh", {role("sigma", positive), role("shift", anyNumber()), unused(), unused()}, {}, false});
  // The shape may be negative, 0 or positive, so only the scale is bounded.
  d.push_back({10, "generalised Pareto",
               {role("location", anyNumber()), role("scale", positive), role("shape", anyNumber()), unused()}, {},
               false});
  // The mode may coincide with either end, but the ends may not coincide with each other: 0, 0, 1
  // is accepted, while 1, 1, 1 meets the first two relations and is refused by the third.
  d.push_back({11, "triangular",
               {role("minimum", anyNumber()), role("mode", anyNumber()), role("maximum", anyNumber()), unused()},
               {{1, 2, false, "the mode must not lie below the minimum"},
                {2, 3, false, "the mode must not lie above the maximum"},
                {1, 3, true, "the minimum must lie below the maximum"}},
               false});
  // The types that come from a table have no parameters of their own. Their content is tested as a
  // number set, in checkNumberSet, and hasDistribution counts them as present only when they have
  // rows.
  d.push_back({12, "exceedance-frequency table", {unused(), unused(), unused(), unused()}, {}, true});
  d.push_back({13, "return-period table", {unused(), unused(), unused(), unused()}, {}, true});
  d.push_back({14, "conditional Weibull",
               {role("scale sigma", positive), role("shape omega", positive), role("threshold", atLeast(0.0)),
                role("frequency at the threshold", positive)},
               {}, false});
  d.push_back({15, "modified Gumbel", {role("a", nonZero()), role("b", anyNumber()), role("c", anyNumber()), unused()},
               {}, false});
  // A truncation probability of 0 is accepted and 1 is refused: the range is open at its upper end
  // only.
  d.push_back({16, "truncated modified Gumbel",
               {role("a", nonZero()), role("b", anyNumber()), role("c", anyNumber()),
                role("truncation probability", realRange(0.0, 1.0, false, true))},
               {}, false});
  d.push_back({17, "exceedance-probability table", {unused(), unused(), unused(), unused()}, {}, true});
  // N need not be a whole number: any finite value from 1 up is accepted.
  d.push_back({18, "Rayleigh of the maximum of N",
               {role("sigma", positive), role("N", atLeast(1.0)), unused(), unused()}, {}, false});
  return d;
}

// ---- Messages ------------------------------------------------------------------------------------

std::string number(double value) { return platform::shortestReal(value); }

std::string endText(double value) {
  if (value == unbounded) return "infinity";
  if (value == -unbounded) return "-infinity";
  return number(value);
}

// "<field> = <value>, <what>, must <domain>".
std::string outsideText(std::string_view field, double value, std::string_view what, const valueDomain& domain) {
  return std::string(field) + " = " + number(value) + ", " + std::string(what) + ", must " + domainText(domain);
}

// The layout of a table with fixed-size records; null for the arrays 27, 28 and 32.
const nativeIo::RecordLayout* fixedLayout(int table) {
  // A table without a layout and one whose layout has size 0 are treated alike: neither has
  // records of fields that could be looked up, so both give null and the callers accept without a
  // test.
  const nativeIo::RecordLayout* layout = nativeIo::findLayout(table);
  return layout != nullptr && layout->size > 0 ? layout : nullptr;
}

// All field tests must hold together, and a condition without field tests holds for each record.
// The stochastic flag is not looked at here; checkFields compares it first. A field that is
// missing from the layout or is no integer makes the condition fail, which leaves the entry
// unapplied.
bool conditionHolds(const domainCondition& when, const nativeIo::RecordLayout& layout, const libraryRecord& record) {
  for (const fieldTest& test : when.fields) {
    const nativeIo::Field* field = nativeIo::findField(layout, test.field);
    if (field == nullptr || field->kind != nativeIo::FieldKind::integer) return false;
    const int value = record.integer(*field);
    const bool listed = std::find(test.values.begin(), test.values.end(), value) != test.values.end();
    // Covers both directions in one comparison. For a whenField test, except is false and a value
    // that is not listed fails; for an unlessField test, except is true and a listed value fails.
    if (listed == test.except) return false;
  }
  return true;
}

// The value-domain kinds that a record's fields are checked against here (the others are placed
// by the reading, checked with their distribution or number set, or have no domain to check).
bool checkedHere(domainKind kind) {
  switch (kind) {
    case domainKind::anyNumber:
    case domainKind::realRange:
    case domainKind::integerRange:
    case domainKind::nonZero:
    case domainKind::codes:
    case domainKind::numberText:
    case domainKind::storedResult:
      return true;
    // A new kind lands here and goes untested in records until it is added to the cases above and
    // to withinDomain.
    default:
      return false;
  }
}

// The entries that checkFields holds the records of a table to, with their fields: found once,
// since every record the reading fetches passes through here.
struct checkedField {
  // Points into the list of fieldDomains, which is static and does not change after it is built; a
  // list that could grow would leave this pointer dangling.
  const fieldDomain* entry;
  const nativeIo::Field* field;
};

const std::vector<checkedField>& checkedFieldsOf(int table) {
  // Filled by the first call and only read afterwards. The entries of a table keep the order of
  // fieldDomains, so the messages about one record come in that order.
  static const std::map<int, std::vector<checkedField>> byTable = [] {
    std::map<int, std::vector<checkedField>> m;
    for (const fieldDomain& entry : fieldDomains()) {
      const nativeIo::RecordLayout* layout = fixedLayout(entry.table);
      if (layout == nullptr || !checkedHere(entry.domain.kind)) continue;
      const nativeIo::Field* field = nativeIo::findField(*layout, entry.field);
      // An entry whose name the layout does not know gets no place in the map and is therefore not
      // tested; a field renamed in the layout has to be renamed in the list too.
      if (field != nullptr) m[entry.table].push_back({&entry, field});
    }
    return m;
  }();
  // Gives tables without tested fields a lasting empty list to refer to, so the function can
  // return a reference in each case.
  static const std::vector<checkedField> none;
  const auto found = byTable.find(table);
  return found == byTable.end() ? none : found->second;
}

// What a number text may hold beyond its number, and what it may not: one unit word ("2 years",
// "730.5 hours") is passed over with a warning; anything more ("100/2", "1, 5", "2 or 3 years")
// would be passed over as silently as a decimal comma, and is refused like one.
bool isUnitWord(std::string_view rest) {
  // An empty rest is not a unit word; checkFields asks for that case separately. Only plain
  // letters count, so "years" passes, while "or 3 years" fails on its first blank.
  if (rest.empty()) return false;
  for (char c : rest) {
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) return false;
  }
  return true;
}

// True when the text's first item is a real whose value lies beyond the range of an 8-byte real
// ("1e999", "1D400"): the list-directed read takes it for no number. (Digits alone cannot get
// there within the 255 characters of a text; a longer text fills its field and is refused so.)
bool numberBeyondRange(std::string_view text) {
  // Leading blanks and tabs are skipped, and the item then ends at a blank, a tab, a comma or a
  // slash, the same ends that readNumberText uses.
  std::size_t start = text.find_first_not_of(" \t");
  if (start == std::string_view::npos) return false;
  std::size_t end = start;
  while (end < text.size() && text[end] != ' ' && text[end] != '\t' && text[end] != ',' && text[end] != '/') ++end;
  double value = 0.0;
  platform::FreeReader asItIs(text.substr(start, end - start));
  // An item that can be read has a value within range, so only failed reads need a closer look.
  if (asItIs.read(value)) return false;
  // The read failed: the item is a real only if its mantissa and exponent are digits, and then it
  // failed by its size alone.
  std::string item(text.substr(start, end - start));
  const std::size_t exponent = item.find_first_of("eEdDqQ");
  // Without an exponent letter, exponent is npos and substr takes the whole item as mantissa.
  std::string mantissa = item.substr(0, exponent);
  // At least one digit is needed, or a word such as 'Constant' would be taken for a number.
  if (mantissa.empty() || mantissa.find_first_of("0123456789") == std::string::npos) return false;
  if (mantissa.find_first_not_of("+-.0123456789") != std::string::npos) return false;
  if (exponent != std::string::npos) {
    const std::string power = item.substr(exponent + 1);
    // An exponent letter with nothing or with other characters behind it makes the item a text and
    // not an oversized number: "1e" and "2days" both end here.
    if (power.empty() || power.find_first_not_of("+-0123456789") != std::string::npos) return false;
  }
  // strtod knows only e or E before a decimal exponent, so the letters D and Q that the
  // list-directed read allows are replaced: "1D400" becomes "1e400".
  if (exponent != std::string::npos) item[exponent] = 'e';
  // strtod sets errno on a range error but does not clear it on success, so an old ERANGE would
  // otherwise be taken for a new one.
  errno = 0;
  const double read = std::strtod(item.c_str(), nullptr);
  // ERANGE is also set when a number is too small. The test for infinity keeps "1e-999" out, which
  // comes back as 0 or a tiny number and not as infinity.
  return errno == ERANGE && std::isinf(read);
}

// The fields of one record whose condition on stochastic variables is `ofStochastic`.
bool checkFields(const inputTableReader& tables, int table, int index, const libraryRecord& record, bool ofStochastic,
                 const std::string& subject) {
  const nativeIo::RecordLayout* layout = fixedLayout(table);
  // A table without fixed records has no fields to test here; its numbers go through
  // checkNumberArray.
  if (layout == nullptr) return true;
  bool accepted = true;
  // A refusal does not end the loop, so one record can report several fields in a single run.
  for (const auto& [entryPointer, field] : checkedFieldsOf(table)) {
    const fieldDomain& entry = *entryPointer;
    // Splits the entries over two passes: checkDeliveredRecord takes those that do not depend on
    // the variable being stochastic, checkStochasticRecord the others. Each entry is thus tested
    // in one of the passes and never reported twice.
    if (entry.when.stochastic != ofStochastic || !conditionHolds(entry.when, *layout, record)) continue;
    const std::string what = subject.empty() ? std::string(entry.what) : std::string(entry.what) + " of " + subject;
    if (entry.domain.kind == domainKind::numberText) {
      if (field->kind != nativeIo::FieldKind::text) continue;
      const std::string text = platform::trimRight(record.text(*field));
      double value = 0.0;
      bool comma = false;
      std::string rest;
      // Long texts are shortened to their first 20 characters to keep the messages readable.
      const std::string quoted = text.size() > 20 ? text.substr(0, 20) + "..." : text;
      // Trailing blanks are already gone, so a text as long as its field has no room left to show
      // that it ended there. It is refused even when it happens to fit exactly.
      if (static_cast<int>(text.size()) >= field->width) {
        // A longer text was cut to the field, and a number in it with it.
        tables.reject(table, index,
                      std::string(entry.field) + " '" + quoted + "', " + what + ", fills its " +
                          std::to_string(field->width) + " characters: a longer text is cut, and its number with it");
        accepted = false;
        continue;
      }
      // Has to come before readNumberText: a number too large also fails to read, and the line
      // below would then let it pass as a text without a number.
      if (numberBeyondRange(text)) {
        tables.reject(table, index,
                      std::string(entry.field) + " '" + quoted + "', " + what +
                          ", holds a number beyond the range of an 8-byte real");
        accepted = false;
        continue;
      }
      if (!readNumberText(text, value, comma, rest)) continue;  // no number: refused where it is read as one
      // A decimal comma is excluded here because it also leaves a rest: "1,5" gives the rest "5",
      // which would be reported as surplus text and not as the comma it is. The case gets its own
      // message below.
      if (!comma && !rest.empty() && !isUnitWord(rest)) {
        tables.reject(table, index,
                      std::string(entry.field) + " '" + quoted + "', " + what + ", has more after its number (" +
                          number(value) + ") than a unit word: '" + rest + "'");
        accepted = false;
        continue;
      }
      // "1,5" arrives here with value 1, which the message shows, so that the reader sees what
      // would have been used in place of 1.5.
      if (comma) {
        tables.reject(table, index,
                      std::string(entry.field) + " '" + text + "', " + what +
                          ", has a decimal comma, which the list-directed read takes for the end of the number (" +
                          number(value) + ")");
        accepted = false;
      } else if (!withinDomain(entry.domain, value)) {
        tables.reject(table, index, outsideText(entry.field, value, what, entry.domain));
        accepted = false;
      } else if (!rest.empty()) {
        // Only a warning, and accepted stays as it was: "2 years" is read as 2 and the word has no
        // effect on the value, so the unit must be the expected one.
        feedback::warningMessageTxt("Input table " + std::to_string(table) + ", record " + std::to_string(index) +
                                    ": " + std::string(entry.field) + " '" + text + "', " + what + ", is read as " +
                                    number(value) + "; the words after the number ('" + rest + "') are passed over");
      }
      continue;
    }
    // Elements are counted from 1, and a field with one element goes through the loop once.
    // Integers are compared as doubles, which hold each 32-bit integer exactly.
    for (int element = 1; element <= field->count; ++element) {
      double value = 0.0;
      if (field->kind == nativeIo::FieldKind::integer) {
        value = record.integer(*field, element);
      } else if (nativeIo::heldAsReal(field->kind)) {
        value = record.real(*field, element);
      } else {
        // Fields that are neither integers nor reals cannot be compared with a number range.
        continue;
      }
      if (withinDomain(entry.domain, value)) continue;
      const std::string name =
          field->count > 1 ? std::string(entry.field) + "(" + std::to_string(element) + ")" : std::string(entry.field);
      tables.reject(table, index, outsideText(name, value, what, entry.domain));
      accepted = false;
    }
  }
  return accepted;
}

// ---- The distributions of the strength and load variables ---------------------------------------

// The parameters of one distribution as the computation takes them, in their type's domains and
// relations. `names` name the parameters in messages.
bool checkParameters(const inputTableReader& tables, int table, int index, const distributionDomain& d,
                     const std::array<double, 4>& p, const std::array<std::string, 4>& names,
                     const std::string& subject) {
  bool accepted = true;
  // The tail of every message below: it ties the role of a parameter to the distribution and the
  // variable it belongs to.
  const std::string of = " of the " + std::string(d.name) + " distribution of " + subject;
  for (int k = 1; k <= 4; ++k) {
    const parameterDomain& domain = d.parameters[static_cast<std::size_t>(k - 1)];
    // A parameter that the type does not use may hold anything.
    if (domain.role.empty()) continue;
    const double value = p[static_cast<std::size_t>(k - 1)];
    if (withinDomain(domain.domain, value)) continue;
    tables.reject(table, index,
                  outsideText(names[static_cast<std::size_t>(k - 1)], value, "the " + std::string(domain.role) + of,
                              domain.domain));
    accepted = false;
  }
  for (const parameterRelation& r : d.relations) {
    // Relations count the parameters from 1, the array from 0.
    const double low = p[static_cast<std::size_t>(r.lower - 1)];
    const double high = p[static_cast<std::size_t>(r.upper - 1)];
    // Relations are tested even when a parameter was already refused on its own, so one wrong
    // value may give two messages.
    if (r.strict ? low < high : low <= high) continue;
    tables.reject(table, index,
                  names[static_cast<std::size_t>(r.lower - 1)] + " = " + number(low) + " and " +
                      names[static_cast<std::size_t>(r.upper - 1)] + " = " + number(high) + of + ": " +
                      std::string(r.text));
    accepted = false;
  }
  // A normal distribution whose values within largestU standard deviations are not all finite
  // would overflow in the arithmetic of the methods.
  if (accepted && d.type == probabilistic::distributionNormal && !std::isfinite(std::fabs(p[0]) + largestU * p[1])) {
    // For a mean of 0 and a standard deviation of 1e307 the sum is 4e308, beyond the largest
    // double of about 1.8e308, so it becomes infinite and is refused. The absolute mean makes one
    // test serve both tails. The test waits for accepted, because only then is the standard
    // deviation known to be finite and not negative.
    tables.reject(table, index,
                  names[0] + " = " + number(p[0]) + " and " + names[1] + " = " + number(p[1]) + of +
                      ": the values within " + number(largestU) + " standard deviations of the mean must be finite");
    accepted = false;
  }
  return accepted;
}

// The field names as they stand in the records. checkStochasticRecord works on a copy, in which it
// renames a parameter that was derived from others.
const std::array<std::string, 4> parameterNames = {"parameter1", "parameter2", "parameter3", "parameter4"};

// ---- Number texts --------------------------------------------------------------------------------

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The wind-direction probabilities: each in 0 .. 1 (checked with its record), their sum within
// this margin of 1. Sixteen probabilities rounded to three decimals stay within 0.008 of it.
constexpr double probabilitySumMargin = 0.01;

void checkWindDirectionSum(const allData& data) {
  // Without wind directions the sum would be 0 and would give a warning about nothing.
  if (data.windDirections.empty()) return;
  double sum = 0.0;
  std::string ids;
  for (const windDirection& w : data.windDirections) {
    sum += w.probability;
    ids += (ids.empty() ? "" : ", ") + std::to_string(w.windDirectionId);
  }
  // A sum of 0.995 passes and one of 0.98 is reported. The calculation goes on in both cases, with
  // the probabilities as they were read; they are not scaled to 1.
  if (std::fabs(sum - 1.0) <= probabilitySumMargin) return;
  feedback::warningMessageTxt("The probabilities of the wind directions " + ids + " sum to " + number(sum) +
                              ", not 1: a result combined over the wind directions is weighted with them as they are");
}

// ---- Work of the methods -------------------------------------------------------------------------

constexpr int durationVariableType = 3;
// Load variables of this type and of the two types beside it are not asked for a distribution per
// wind direction in checkLoadVariables.
constexpr int uncertaintyVariableType = 9;
constexpr int lakeStationUVariableType = 13;
// These bounds are compared with the place of a variable in the list of load variables, not with
// its type. stochasticVariablesOf treats places 201 and 202 apart as well.
constexpr int firstModelUncertainty = 200;
constexpr int lastModelUncertainty = 202;

// Profile strength variables (crest height 1 ... lower slope 6), which input preparation gives the
// values derived from the profile.
constexpr int firstProfileVariable = 1;
constexpr int lastProfileVariable = 6;

// Distribution types given by a table, which without their table leave the value as it is.
constexpr int exceedanceFrequencyTable = 12;
constexpr int returnPeriodTable = 13;
constexpr int exceedanceProbabilityTable = 17;
// The same code as the entry "no distribution" in distributionDomains. hasDistribution and
// stochasticVariablesOf both rely on it.
constexpr int noDistribution = -1;

// The strength variables of every submechanism, as the set-up of its computation takes them.
bool checkStrengthVariables(const allData& data, bool profileValuesTaken) {
  bool accepted = true;
  // Submechanisms can share a variable. Remembering the ids gives one message per variable, which
  // names the first submechanism that links it.
  std::set<int> reported;
  for (const submechanism& s : data.submechanisms) {
    for (const variableData* d : s.variableData) {
      // Passes over empty places (no data, no variable, or id 0) and variables whose distribution
      // came with the section's records. What is left is linked but has no record.
      if (d == nullptr || d->variable == nullptr || d->variable->id == 0 || d->isFromDatabase) continue;
      const int id = d->variable->id;
      if (!reported.insert(id).second) continue;
      // With profile values taken, variables 1 to 6 already have a value, so the missing record is
      // worth a warning only and does not refuse the input. Without them they are treated like
      // other variables.
      if (profileValuesTaken && id >= firstProfileVariable && id <= lastProfileVariable) {
        feedback::warningMessageTxt(variableText("Strength", *d->variable, id) + " of submechanism " +
                                    std::to_string(s.subMechanismId) + " has no distribution: the value " +
                                    platform::shortestReal(d->deterministicValue) +
                                    " derived from the profile is taken");
        continue;
      }
      // The loop goes on after this message, so all variables without a distribution are named in
      // one run.
      feedback::fatalErrorTxt(variableText("Strength", *d->variable, id) + " of submechanism " +
                              std::to_string(s.subMechanismId) + " has no distribution for section " +
                              std::to_string(data.sectionId) + " (no record in input table 19)");
      accepted = false;
    }
  }
  return accepted;
}

// A plug-in is handed every strength variable by place, and the computation sets up only the
// variables that a submechanism links: a variable with a distribution of the section that no
// submechanism links would reach a plug-in as 0, whatever its distribution says (z of E1 without
// its link of aB lost the term aB b, beta 0.707 where 1.768 is sound). Refused, naming the record
// of the distribution, when a submechanism of the calculation is a plug-in; a built-in limit state
// names the variables it reads, which are checked where its computation is set up.
bool checkUnlinkedDistributions(const allData& data) {
  // Points at the first submechanism with a library name; it is used only to decide whether the
  // check applies and to name it in the message.
  const submechanism* plugin = nullptr;
  std::set<int> linked;
  // Runs over all submechanisms even after a plug-in is found, because a link from any of them
  // counts for the set.
  for (const submechanism& s : data.submechanisms) {
    if (plugin == nullptr && !platform::trim(s.dllName).empty()) plugin = &s;
    for (const variableData* d : s.variableData) {
      if (d != nullptr && d->variable != nullptr) linked.insert(d->variable->id);
    }
  }
  if (plugin == nullptr) return true;
  // The list is indexed by variable id from 1. Both sizes are tested, since the data and the
  // variable for an id are taken from separate arrays.
  for (std::ptrdiff_t id = 1; id <= data.variableData.size() && id <= data.variables.size(); ++id) {
    const variableData& d = data.variableData(id);
    // Only a distribution that was given for the section is at risk of being ignored; a variable
    // without one, or with a link, is in order.
    if (!d.isFromDatabase || linked.count(static_cast<int>(id)) > 0) continue;
    feedback::fatalErrorTxt("Input table 19 (StrengthDistributions), the distribution of " +
                            variableText("strength", data.variables(id), static_cast<int>(id)) + " for section " +
                            std::to_string(data.sectionId) +
                            ": no submechanism of the calculation links the variable (no row of "
                            "SubMechanismVariables), and plug-in submechanism " +
                            std::to_string(plugin->subMechanismId) +
                            " is handed every strength variable by place: it would read 0 for it, not its "
                            "distribution; link the variable to the submechanism that reads it, or delete the row");
    // Stops at the first such variable, unlike checkStrengthVariables, which names them all.
    return false;
  }
  return true;
}

// True when a result table of the section's support locations for the wind direction at `angle`
// has an axis fed by input variable `inputVariable`.
bool feedsResultTables(const hydraulicData& hydraulic, double angle, int inputVariable) {
  // The fourth index of the results runs along the wind directions, in the same order as
  // windDirectionAngles; the outer loop therefore picks the direction first and searches its
  // tables only when the angle matches.
  const auto& results = hydraulic.results;
  for (std::ptrdiff_t w = 1; w <= results.extent(4) && w <= hydraulic.windDirectionAngles.size(); ++w) {
    const double listed = hydraulic.windDirectionAngles(w);
    // Angles are compared within a margin because they come from different tables. The comparison
    // is turned around with a negation so that an angle that is NaN matches nothing and is
    // skipped.
    if (!(angle - uniqueRealMargin < listed && listed < angle + uniqueRealMargin)) continue;
    for (std::ptrdiff_t v = 1; v <= results.extent(1); ++v) {
      for (std::ptrdiff_t c = 1; c <= results.extent(2); ++c) {
        for (std::ptrdiff_t l = 1; l <= results.extent(3); ++l) {
          const resultTable& table = results(v, c, l, w).resultTable;
          // The number of axes given in the table is held against the size of the array, so that a
          // count larger than the array is not followed.
          for (int k = 1; k <= table.nAxes && k <= table.axes.size(); ++k) {
            if (table.axes(k).variableId == inputVariable) return true;
          }
        }
      }
    }
  }
  return false;
}

// True when the station takes its water level from load variable `id`.
bool isStationLevel(const station& st, int id) {
  for (const int levelVariable : st.waterLevelVariableIds) {
    if (levelVariable == id) return true;
  }
  return false;
}

// Type 0, a fixed value, counts as a distribution here; only -1 is none. A table type counts only
// with rows: type 12 with 0 elements is taken as missing, type 2 is present whatever the number of
// elements.
bool hasDistribution(const loadVariableData& d) {
  const int type = d.distributionType;
  if (type == noDistribution) return false;
  const bool tabled =
      type == exceedanceFrequencyTable || type == returnPeriodTable || type == exceedanceProbabilityTable;
  return !tabled || d.nrDistributionElements > 0;
}

// The load variables of the computations (only submechanisms with a hydraulic load take them).
bool checkLoadVariables(const allData& data) {
  bool withLoad = false;
  // A single submechanism with a hydraulic load is enough to make the load variables matter;
  // without one the check accepts at once.
  for (const submechanism& s : data.submechanisms) withLoad = withLoad || s.hydraulicLoadType != 0;
  if (!withLoad) return true;
  bool accepted = true;
  // The count and the array are kept separately, so the loop stays within the smaller of the two.
  const int nL = std::min<int>(data.nrLoadVariables, static_cast<int>(data.loadVariables.size()));
  // The first load variable is not looked at, here or in stochasticVariablesOf.
  for (int l = 2; l <= nL; ++l) {
    const variable& v = data.loadVariables(l);
    const int type = v.loadVariableType;
    // Leaves out empty places, deterministic variables, and the types and places that are not held
    // to a distribution per wind direction.
    if (v.id == 0 || !v.isStochast || type == durationVariableType || type == uncertaintyVariableType ||
        type == lakeStationUVariableType || (l >= firstModelUncertainty && l <= lastModelUncertainty)) {
      continue;
    }
    const bool level = isStationLevel(data.section.station1, l) || isStationLevel(data.section.station2, l);
    // Wind directions are the rows and load variables the columns of loadVariableData. Places
    // outside the matrix are skipped and not reported.
    for (int w = 1; w <= data.nrWindDirections && w <= data.loadVariableData.rows(); ++w) {
      if (l > data.loadVariableData.columns() || hasDistribution(data.loadVariableData(w, l))) continue;
      const windDirection& direction = data.windDirections(w);
      // A missing distribution only matters if the loads depend on the variable: as a water level
      // of one of the two stations, or as an axis of a result table for this wind direction. The
      // station test comes first, as it spares the search through all tables.
      const bool feeds =
          level || (v.inputVariable > 0 && feedsResultTables(data.allHydraulicData, direction.angle, v.inputVariable));
      if (!feeds) continue;
      feedback::fatalErrorTxt(variableText("Load", v, l) + " has no distribution for wind direction " +
                              std::to_string(direction.windDirectionId) + ", whose hydraulic loads it feeds" +
                              " (no record in input table 31 of statistic set " + std::to_string(data.statisticSet) +
                              ")");
      accepted = false;
      break;  // once per variable
    }
  }
  return accepted;
}

} // namespace

// ---- Domain tables -------------------------------------------------------------------------------

const std::vector<fieldDomain>& fieldDomains() {
  // Built on the first call and kept for the whole run. Pointers to its entries, such as those in
  // checkedFieldsOf, rely on the list not changing.
  static const std::vector<fieldDomain> table = makeFieldDomains();
  return table;
}

// Returns the first entry for the field, or null if there is none. A field with several entries
// under different conditions, such as deviationType, needs more than this look-up, as the
// condition is not considered.
const fieldDomain* findFieldDomain(int table, std::string_view field) {
  for (const fieldDomain& entry : fieldDomains()) {
    if (entry.table == table && entry.field == field) return &entry;
  }
  return nullptr;
}

const std::vector<distributionDomain>& distributionDomains() {
  static const std::vector<distributionDomain> table = makeDistributionDomains();
  return table;
}

// Null means that the type is unknown. The callers then have no parameter domains to test, so the
// type itself must be refused elsewhere, by the code list of its field.
const distributionDomain* findDistributionDomain(int type) {
  for (const distributionDomain& d : distributionDomains()) {
    if (d.type == type) return &d;
  }
  return nullptr;
}

// Far fewer than the load variables may have: no table types and no exponential or Gumbel, for
// example. Adding a type here widens both the domain of the field and the test in
// checkStochasticRecord.
const std::vector<int>& strengthDistributionTypes() {
  static const std::vector<int> types = {-1, 0, 2, 4, 18};
  return types;
}

// Every type in distributionDomains; a type added there is refused for load variables until it is
// listed here.
const std::vector<int>& loadDistributionTypes() {
  static const std::vector<int> types = {-1, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18};
  return types;
}

// Leaves out -1 and the table types 12, 13 and 17. Each row of the statistical uncertainty brings
// four parameters and no table, so a table type could not be described by it.
const std::vector<int>& uncertaintyDistributionTypes() {
  static const std::vector<int> types = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 14, 15, 16, 18};
  return types;
}

// Gives the columns of a row in the order in which the values lie one after the other;
// checkNumberSet takes the width of a row from their number. The type matters only for a
// distribution table and is ignored for the other kinds.
setDomain setDomainOf(numberSetKind kind, int type) {
  const valueDomain ascendingValue = anyNumber();
  switch (kind) {
    case numberSetKind::lakeAlphas:
      // An alpha that is NaN is refused here, since realRange asks for a finite number.
      return {kind, "the alphas",
              {{"the load-variable id", identifier(), setOrder::none},
               {"the alpha", realRange(-1.0, 1.0), setOrder::none}}};
    case numberSetKind::stabilityAlphas:
      return {kind, "the alphas",
              {{"the variable id", identifier(), setOrder::none}, {"the alpha", storedResult(), setOrder::none}}};
    case numberSetKind::seiches:
      return {kind, "the seiche table",
              {{"the water level", anyNumber(), setOrder::strictlyAscending},
               {"the seiche", anyNumber(), setOrder::none}}};
    case numberSetKind::distributionTable:
      switch (type) {
        case exceedanceProbabilityTable:
          // An exceedance probability of 1 is allowed and 0 is not. The probability may stay equal
          // from row to row, while the value must rise.
          return {kind, "the exceedance-probability table",
                  {{"the value", ascendingValue, setOrder::strictlyAscending},
                   {"the exceedance probability", realRange(0.0, 1.0, true, false), setOrder::nonIncreasing}}};
        case exceedanceFrequencyTable:
          return {kind, "the exceedance-frequency table",
                  {{"the value", ascendingValue, setOrder::strictlyAscending},
                   {"the exceedance frequency", above(0.0), setOrder::nonIncreasing}}};
        // Runs the other way round: a higher value is exceeded less often, so its return period is
        // longer. The order is therefore non-decreasing, where the frequency and the probability
        // are non-increasing.
        case returnPeriodTable:
          return {kind, "the return-period table",
                  {{"the value", ascendingValue, setOrder::strictlyAscending},
                   {"the return period", above(0.0), setOrder::nonDecreasing}}};
        default:
          // No columns means a row width of 0, at which checkNumberSet accepts the set without
          // looking at its numbers.
          return {kind, "the distribution table (not used by this distribution type)", {}};
      }
    case numberSetKind::peakDurations:
      return {kind, "the peak-duration table",
              {{"the value", ascendingValue, setOrder::strictlyAscending},
               {"the peak duration", atLeast(0.0), setOrder::none}}};
    case numberSetKind::durationLine:
      return {kind, "the duration line",
              {{"the value", ascendingValue, setOrder::strictlyAscending},
               {"the duration", atLeast(0.0), setOrder::none}}};
    case numberSetKind::correctionFactors:
      return {kind, "the correction factors",
              {{"VExcl", atLeast(0.0), setOrder::strictlyAscending},
               {"the correction factor", above(0.0), setOrder::none}}};
    // The parameter columns carry no range of their own, as it depends on the distribution type.
    // checkNumberSet tests them row by row and relies on VExcl being the first column and the
    // parameters following it in order.
    case numberSetKind::uncertaintyRows:
      return {kind, "the rows of the statistical uncertainty",
              {{"VExcl", ascendingValue, setOrder::strictlyAscending},
               {"parameter 1", parameter(1), setOrder::none},
               {"parameter 2", parameter(2), setOrder::none},
               {"parameter 3", parameter(3), setOrder::none},
               {"parameter 4", parameter(4), setOrder::none}}};
    case numberSetKind::none:
      break;
  }
  // A set without columns, accepted like an unused distribution table.
  return {};
}

// ---- Domain texts --------------------------------------------------------------------------------

std::string domainText(const valueDomain& d) {
  // Gives the part of a message that follows "must", so each text starts with a verb.
  switch (d.kind) {
    case domainKind::codes: {
      std::string list;
      for (std::size_t i = 0; i < d.codes.size(); ++i) {
        // Puts a comma between the codes and "or" before the last: 0, 1 and 3 become "0, 1 or 3".
        // A single code has no separator, as the test for the first place comes before the one for
        // the last.
        list += (i == 0 ? "" : i + 1 == d.codes.size() ? " or " : ", ") + std::to_string(d.codes[i]);
      }
      return d.codes.size() == 1 ? "be " + list : "be one of " + list;
    }
    case domainKind::nonZero:
      return "be a number other than 0";
    case domainKind::realRange:
    case domainKind::integerRange:
    case domainKind::numberText:
    case domainKind::correctedByMethod:
    case domainKind::storedResult: {
      // An unbounded end is left out of the text. A range from 0 without an upper end reads "be 0
      // or more", or "be above 0" when the end is open, and a range without ends asks for a finite
      // number.
      const bool low = d.low != -unbounded;
      const bool high = d.high != unbounded;
      if (low && high) {
        // A square bracket marks an end that belongs to the range and a round one an end that does
        // not: a range from 0 up to but not including 1 is written with "[" and ")".
        return "lie in " + std::string(d.lowOpen ? "(" : "[") + endText(d.low) + ", " + endText(d.high) +
               (d.highOpen ? ")" : "]");
      }
      if (low) return d.lowOpen ? "be above " + endText(d.low) : "be " + endText(d.low) + " or more";
      if (high) return d.highOpen ? "be below " + endText(d.high) : "be " + endText(d.high) + " or less";
      return "be a finite number";
    }
    default:
      return "be a finite number";
  }
}

// The one test behind all checks of single values. It looks at a number by itself; conditions,
// orders and relations between values are left to the callers.
bool withinDomain(const valueDomain& d, double value) {
  switch (d.kind) {
    case domainKind::codes:
      // Integers only (a real outside the range of int would not even convert).
      return value == std::trunc(value) && std::fabs(value) <= 2147483647.0 &&
             std::find(d.codes.begin(), d.codes.end(), static_cast<int>(value)) != d.codes.end();
    case domainKind::nonZero:
      return std::isfinite(value) && value != 0.0;
    case domainKind::realRange:
    case domainKind::integerRange:
    case domainKind::numberText:
    case domainKind::correctedByMethod: {
      // NaN and infinity are refused before the bounds are compared, so an unbounded end does not
      // let infinity through.
      if (!std::isfinite(value)) return false;
      const bool lowOk = d.lowOpen ? value > d.low : value >= d.low;
      const bool highOk = d.highOpen ? value < d.high : value <= d.high;
      return lowOk && highOk;
    }
    case domainKind::storedResult:
      // The only kind that accepts NaN. The bounds are taken as closed, since the open flags are
      // not read: an alpha of exactly 1 is within its range.
      return std::isnan(value) || (std::isfinite(value) && value >= d.low && value <= d.high);
    case domainKind::anyNumber:
      return std::isfinite(value);
    default:
      // Kinds without a range accept any value, so the callers must not count on this function for
      // an id, a parameter of a distribution or the key of a set.
      return true;
  }
}

// ---- Checks --------------------------------------------------------------------------------------

bool checkDeliveredRecord(const inputTableReader& tables, int table, int index, const libraryRecord& record) {
  // The variables and the wind directions are named by their ids (and names) in the messages.
  std::string subject;
  // The id and the name are looked up in the layout of the strength variables for both tables.
  // That works because the two share one layout; if they came to differ, the load table would need
  // its own look-up.
  if (table == strengthVariables || table == loadVariables) {
    subject = std::string(table == strengthVariables ? "strength" : "load") + " variable " +
              std::to_string(record.integer(nativeIo::field(strengthVariables, "id"))) + " (" +
              platform::trimRight(record.text(nativeIo::field(strengthVariables, "name"))) + ")";
  } else if (table == NATIVEIO_TABLE_WIND_DIRECTIONS) {
    constexpr int table15 = NATIVEIO_TABLE_WIND_DIRECTIONS;
    subject = "wind direction " + std::to_string(record.integer(nativeIo::field(table15, "windDirectionId")));
  }
  // Takes the entries that hold whether or not a variable is stochastic, so the record can be
  // tested on its own. The others wait for checkStochasticRecord.
  return checkFields(tables, table, index, record, false, subject);
}

// Meant for a distribution record of a strength or load variable that is stochastic. It tests the
// fields first, then the parameters against their distribution type, on the values that the
// computation will use and not always on those in the record.
bool checkStochasticRecord(const inputTableReader& tables, int table, int index, const libraryRecord& record,
                           const std::string& subject) {
  const nativeIo::RecordLayout* layout = fixedLayout(table);
  if (layout == nullptr) return true;
  // The result of findField is used without a test, so a name asked for through these two helpers
  // must be a field of the layout.
  const auto integerField = [&](std::string_view name) { return record.integer(*nativeIo::findField(*layout, name)); };
  const auto realField = [&](std::string_view name) { return record.real(*nativeIo::findField(*layout, name)); };
  // The result is kept and not returned at once, so the parameters are tested and reported as
  // well.
  bool accepted = checkFields(tables, table, index, record, true, subject);
  const int type = integerField("distributionType");
  const std::vector<int>& types = table == strengthDistributions ? strengthDistributionTypes() : loadDistributionTypes();
  // A type outside the list is refused above, by its field's domain.
  if (std::find(types.begin(), types.end(), type) == types.end()) return false;
  std::array<double, 4> p = {realField("parameter1"), realField("parameter2"), realField("parameter3"),
                             realField("parameter4")};
  std::array<std::string, 4> names = parameterNames;
  if (table == strengthDistributions) {
    // With deviation type 0 the set-up takes the mean times the variation coefficient for the
    // standard deviation (normal and lognormal type 2).
    const bool byCoefficient =
        (type == probabilistic::distributionNormal || type == probabilistic::distributionLogNormalII) &&
        integerField("deviationType") == 0;
    if (byCoefficient) {
      // A mean of 10 and a coefficient of 0.2 are tested as a standard deviation of 2. A negative
      // mean of -10 gives -2, which is refused although the coefficient itself is in order.
      p[1] = p[0] * realField("variationCoefficient");
      // The message then names the product, as the reader would look in vain for the refused value
      // in parameter2.
      names[1] = "parameter1 * variationCoefficient";
    }
  } else if (integerField("correlationModel") == probabilistic::correlationModelQuenlow) {
    // The parameters hold the constants c5 .. c8 of the Quenlow model: c5 divides, c8 is a
    // probability that truncates the partner's distribution.
    const valueDomain divisor = nonZero();
    const valueDomain truncation = realRange(0.0, 1.0, false, true);
    // Only the first and the last of the four constants are bounded here; the messages name the
    // field as well as the constant.
    if (!withinDomain(divisor, p[0])) {
      tables.reject(table, index,
                    outsideText("parameter1", p[0], "the constant c5 of the Quenlow correlation of " + subject, divisor));
      accepted = false;
    }
    if (!withinDomain(truncation, p[3])) {
      tables.reject(table, index,
                    outsideText("parameter4", p[3], "the constant c8 of the Quenlow correlation of " + subject, truncation));
      accepted = false;
    }
    // Returns before checkParameters: the fields hold constants of the model here, so the domains
    // of the distribution type would refuse sound input.
    return accepted;
  }
  const distributionDomain* d = findDistributionDomain(type);
  // checkParameters stands before accepted so that it runs even after a field was refused, and its
  // messages are not lost.
  return (d == nullptr || checkParameters(tables, table, index, *d, p, names, subject)) && accepted;
}

namespace {

// A table distribution gives the methods its values through the look-up of the load statistics
// (log-linear between its rows, and beyond them along its end rows). The difference of every two
// neighbouring values, which the look-up interpolates, must be finite, and so must the values it
// gives within largestU standard deviations (for a variable whose block is its time scale), or the
// arithmetic of the methods would leave the finite range, and the calculation end without a result
// and without a word of the table. Rows of two columns: the value, then the probability.
bool tableValuesFinite(const inputTableReader& tables, int table, int index, int type,
                       const std::vector<double>& values, const std::string& of) {
  // Two numbers per row, so value r stands at 2r and its probability at 2r + 1. The caller passes
  // at least two rows that already passed their domains and orders.
  const std::size_t rows = values.size() / 2;
  for (std::size_t r = 1; r < rows; ++r) {
    const double value = values[r * 2];
    const double before = values[(r - 1) * 2];
    // Two finite values can still have an infinite difference: 1.7e308 after -1.7e308 gives
    // 3.4e308, beyond the largest double of about 1.8e308.
    if (std::isfinite(value - before)) continue;
    tables.reject(table, index,
                  "row " + std::to_string(r + 1) + ", the value = " + number(value) + " after " + number(before) +
                      ", in " + of + ": neighbouring values must lie within the range of a real of each other, "
                      "since the look-up interpolates between them");
    return false;
  }
  // A stand-alone variable and distribution are set up so that the look-up of the calculation
  // itself can be tried on the table. The time scale of 1 equals the length passed to the look-up
  // below, which makes the block one time scale.
  io::variable ownBlock;
  ownBlock.timeScale = "1";
  loadVariableData distribution;
  distribution.distributionType = type;
  // Keeps the address of the local variable above, which is declared first and so outlives the
  // distribution.
  distribution.variable = &ownBlock;
  distribution.distributionTable = platform::Matrix<double>(2, static_cast<std::ptrdiff_t>(rows), 0.0);
  for (std::size_t r = 0; r < rows; ++r) {
    // The matrix counts from 1 and has the column as its first index, while the flat list counts
    // from 0 and runs row by row.
    distribution.distributionTable(1, static_cast<std::ptrdiff_t>(r + 1)) = values[r * 2];
    distribution.distributionTable(2, static_cast<std::ptrdiff_t>(r + 1)) = values[r * 2 + 1];
  }
  // Only the two outermost points are tried. They lie farthest along the end rows, where the
  // look-up goes beyond the table.
  for (const double u : {-largestU, largestU}) {
    double x = 0.0;
    hydraulics::calculateLoadXFromU(u, x, distribution, 1.0);
    if (std::isfinite(x)) continue;
    tables.reject(table, index,
                  "the values from " + number(values[0]) + " to " + number(values[(rows - 1) * 2]) + " of " + of +
                      " give " + number(x) + " at u = " + number(u) + ": the values within " + number(largestU) +
                      " standard deviations must be finite");
    return false;
  }
  return true;
}

} // namespace

// Tests a set in layers: each column against its domain and order, then a distribution table as a
// whole, then the parameters of the uncertainty rows. The later tests need the row layout that
// setDomainOf describes.
bool checkNumberSet(const inputTableReader& tables, int table, int index, numberSetKind kind, int type,
                    const std::vector<double>& values, const std::string& subject) {
  const setDomain set = setDomainOf(kind, type);
  const std::size_t width = set.columns.size();
  // A set without columns is not used by its distribution type. Returning here also keeps the
  // division below from dividing by 0.
  if (width == 0) return true;
  const std::size_t rows = values.size() / width;
  const std::string of = std::string(set.what) + " of " + subject;
  bool accepted = true;
  for (std::size_t c = 0; c < width; ++c) {
    const setColumn& column = set.columns[c];
    for (std::size_t r = 0; r < rows; ++r) {
      // The rows lie one after the other: column c of row r stands at r times the width plus c.
      // The loops run column by column, so the messages do too.
      const double value = values[r * width + c];
      const std::string name = "row " + std::to_string(r + 1) + ", " + std::string(column.what);
      // Parameter columns are left to the test by row at the end, where the distribution type
      // gives their domains.
      if (column.domain.kind != domainKind::distributionParameter && !withinDomain(column.domain, value)) {
        tables.reject(table, index, name + " = " + number(value) + ", in " + of + ", must " + domainText(column.domain));
        accepted = false;
        // A value outside its domain is reported for that only and not for its order as well. The
        // next row is still compared with it.
        continue;
      }
      if (r == 0 || column.order == setOrder::none) continue;
      const double before = values[(r - 1) * width + c];
      // Values 2 and 2 in a strictly ascending column are refused, while probabilities 0.5 and 0.5
      // in a non-increasing one are accepted.
      const bool inOrder = column.order == setOrder::strictlyAscending ? before < value
                           : column.order == setOrder::nonIncreasing    ? before >= value
                                                                         : before <= value;
      if (inOrder) continue;
      const char* order = column.order == setOrder::strictlyAscending ? "must rise from row to row"
                          : column.order == setOrder::nonIncreasing   ? "must not rise from row to row"
                                                                       : "must not fall from row to row";
      tables.reject(table, index, name + " = " + number(value) + " after " + number(before) + ", in " + of + ": " +
                                      std::string(column.what) + " " + order);
      accepted = false;
    }
  }
  // A table distribution needs two distinct probabilities (frequencies, return periods) to look up
  // between: equal neighbours are a step, but a table of one probability is no distribution, in
  // one row (whose look-up would give its value at every probability) or in all of them.
  if (kind == numberSetKind::distributionTable && rows >= 1 && values[1] == values[(rows - 1) * width + 1]) {
    // Comparing the first row with the last is enough: in a column that keeps its order, equal
    // ends mean that all rows between them are equal too. With one row, the first is the last, so
    // it always ends here.
    tables.reject(table, index, (rows == 1 ? "the one row of " : "every row of ") + of + " has " +
                                    std::string(set.columns[1].what) + " " + number(values[1]) +
                                    ": a distribution needs two different ones");
    accepted = false;
  }
  // Only a table without a refusal is tried, as the look-up needs ordered rows and valid
  // probabilities to work on.
  if (kind == numberSetKind::distributionTable && accepted && rows >= 2) {
    accepted = tableValuesFinite(tables, table, index, type, values, of);
  }
  // The parameters of the statistical uncertainty, row by row, in the domain of its type.
  if (kind == numberSetKind::uncertaintyRows) {
    const distributionDomain* d = findDistributionDomain(type);
    // An unknown type gives no domains to test, so the loop does not start.
    for (std::size_t r = 0; d != nullptr && r < rows; ++r) {
      // The first column holds VExcl, so the parameters start one place further.
      const std::array<double, 4> p = {values[r * width + 1], values[r * width + 2], values[r * width + 3],
                                       values[r * width + 4]};
      const std::string row = "row " + std::to_string(r + 1) + " of the rows of the statistical uncertainty of " + subject;
      const std::array<std::string, 4> names = {"parameter 1", "parameter 2", "parameter 3", "parameter 4"};
      // The call comes before accepted so that each row is tested and reported, even after an
      // earlier refusal.
      accepted = checkParameters(tables, table, index, *d, p, names, row) && accepted;
    }
  }
  return accepted;
}

// For tables that are one run of numbers and have no records of fields. The domain is found under
// the field name "values"; a table without such an entry is accepted untested.
bool checkNumberArray(const inputTableReader& tables, int table, int index, const std::vector<double>& values,
                      const std::string& subject) {
  const fieldDomain* entry = findFieldDomain(table, "values");
  if (entry == nullptr) return true;
  for (std::size_t k = 0; k < values.size(); ++k) {
    if (withinDomain(entry->domain, values[k])) continue;
    tables.reject(table, index,
                  outsideText("values(" + std::to_string(k + 1) + ")", values[k],
                              std::string(entry->what) + " of " + subject, entry->domain));
    return false;  // once per array
  }
  return true;
}

// Looks across records of the input as read. It can only warn, so it returns nothing and does not
// refuse the input.
void checkReadInput(const allData& data) { checkWindDirectionSum(data); }

bool checkDistributionsInUse(allData& data, bool profileValuesTaken) {
  // The search for unlinked distributions runs only when no linked variable lacks one, so its
  // message does not add to the others. The load variables are checked in either case, on a line
  // of their own, so that their errors are reported too.
  const bool strength = checkStrengthVariables(data, profileValuesTaken) && checkUnlinkedDistributions(data);
  const bool load = checkLoadVariables(data);
  // The flag is only ever set here, not cleared, so a refusal by an earlier check is kept.
  if (!strength || !load) data.inputRefused = true;
  return strength && load;
}

// Counts the variables over which numerical integration would run. The number is an exponent in
// the work of that method, so counting one too many multiplies the estimate by the number of
// intervals.
int stochasticVariablesOf(const allData& data, const submechanism& s) {
  // A set, since a submechanism may list the same variable more than once and it still is one
  // dimension.
  std::set<int> stochasticIds;
  for (const variableData* d : s.variableData) {
    if (d == nullptr || d->variable == nullptr || d->variable->id == 0 || !d->variable->isStochast) continue;
    // A variable marked as stochastic but given a fixed value or no distribution adds no
    // dimension.
    if (d->distributionType == probabilistic::distributionDeterministic || d->distributionType == noDistribution) {
      continue;
    }
    stochasticIds.insert(d->variable->id);
  }
  int count = static_cast<int>(stochasticIds.size());
  // Without a hydraulic load the load variables take no part, and the strength variables are all
  // there is.
  if (s.hydraulicLoadType == 0) return count;
  const bool withWaves = s.hydraulicLoadType >= 3 && s.hydraulicLoadType <= 6;
  const int nL = std::min<int>(data.nrLoadVariables, static_cast<int>(data.loadVariables.size()));
  for (int j = 2; j <= nL; ++j) {
    const variable& load = data.loadVariables(j);
    if (load.id == 0 || !load.isStochast) continue;
    if (load.loadVariableType == durationVariableType) {
      // The duration counts as a stochastic variable only in the scheme APT.
      if (data.calculationScheme == schemeAPT) ++count;
      continue;
    }
    // Places 201 and 202 count only for load types 3 to 6, which have waves. Place 200 is not
    // excepted and counts in either case.
    if ((j == 201 || j == 202) && !withWaves) continue;
    ++count;
  }
  return count;
}

// Refuses settings whose unavoidable work passes the bound on limit-state evaluations, before any
// computation starts. All submechanisms are looked at, so each one that asks for too much gets its
// message, and the flag in the data is set once at the end.
bool checkComputationWork(allData& data) {
  using probabilistic::maxLimitStateEvaluations;
  bool accepted = true;
  for (const submechanism& s : data.submechanisms) {
    const numerics& settings = s.numerics;
    const int method = settings.method;
    const int n = stochasticVariablesOf(data, s);
    // Reports and marks the refusal without leaving the loop. It captures by reference, so it sets
    // the accepted of the function.
    const auto refuse = [&](std::string_view field, long long value, const std::string& what) {
      feedback::fatalErrorTxt("Input table 20, numerics of submechanism " + std::to_string(s.subMechanismId) + ": " +
                              std::string(field) + " = " + std::to_string(value) + ", " + what +
                              ", asks for more than the " + std::to_string(maxLimitStateEvaluations) +
                              " limit-state evaluations a calculation may ask for");
      accepted = false;
    };
    const auto takes = [&](const std::vector<int>& methods) {
      return std::find(methods.begin(), methods.end(), method) != methods.end();
    };
    // Only work that must be done is refused: FORM stops at convergence, and the samples or
    // directions at the variation coefficient aimed at, so their most are caps that the methods
    // take down to the bound ("... Corrected to:"). The fewest samples or directions must be done:
    // the sampling methods raise the most to the fewest, directional sampling takes the fewest
    // down to the most.
    if (takes(samplingMethods)) {
      const bool directions = takes(directionalMethods);
      // A sample costs one evaluation, but a direction costs a whole line search, so the same
      // number of directions passes the bound much sooner than samples do.
      const long long each =
          directions ? probabilistic::lineSearchEvaluations(probabilistic::setUpLineSearchStep,
                                                            probabilistic::setUpLineSearchLength,
                                                            probabilistic::setUpLineSearchIterations)
                     : 1;
      // With 1000 as the fewest and 100 as the most, directional sampling does 100 directions, so
      // 100 is weighed; the other methods raise the most and do 1000, so 1000 is weighed.
      const long long fewest = directions ? std::min(settings.dsMinNumberOfIterations, settings.dsMaxNumberOfIterations)
                                          : settings.dsMinNumberOfIterations;
      if (probabilistic::evaluationsOf(fewest, each) > maxLimitStateEvaluations) {
        // The message names the setting as it stands in the input, which can be larger than the
        // number that was weighed.
        refuse("dsMinNumberOfIterations", settings.dsMinNumberOfIterations,
               directions ? "the fewest directions of directional sampling, of up to " + std::to_string(each) +
                                " evaluations each"
                          : std::string("the fewest samples of the sampling method"));
      }
    }
    if (method == probabilistic::methodNumericalIntegration) {
      // The method corrects fewer than 1 interval to 1, so the work is weighed with that value as
      // well.
      const long long intervals = std::max(settings.niNumberOfIntervals, 1);
      // The cells grow as a power: 20 intervals over 3 variables make 8000 cells, and over 4
      // variables 160000. A setting that is fine for one submechanism can thus be refused for
      // another with more variables.
      if (probabilistic::integrationCells(intervals, n) > maxLimitStateEvaluations) {
        refuse("niNumberOfIntervals", settings.niNumberOfIntervals,
               "the intervals of numerical integration, whose cells over " + std::to_string(n) +
                   " stochastic variables are intervals^" + std::to_string(n));
      }
    }
  }
  if (!accepted) data.inputRefused = true;
  return accepted;
}

// Gives a variable one form in the messages. The id is passed separately because callers with a
// loop over places use the place as the number.
std::string variableText(const char* kind, const variable& v, int id) {
  return std::string(kind) + " variable " + std::to_string(id) + " (" + platform::trimRight(v.name) + ")";
}

bool readNumberText(std::string_view text, double& value, bool& decimalComma, std::string& rest) {
  // The comma flag and the rest are cleared before reading, so they are defined even when the
  // function returns false. The value is written only when a number was read and otherwise keeps
  // what the caller had in it.
  decimalComma = false;
  rest.clear();
  platform::FreeReader reader(text);
  double read = 0.0;
  if (!reader.read(read)) return false;
  value = read;
  // The item ends at a blank, a comma or a slash, as the list-directed read takes it.
  std::size_t start = 0;
  while (start < text.size() && (text[start] == ' ' || text[start] == '\t')) ++start;
  // Finds where the number ended by the same rule as the reader, because the reader gives the
  // value but not its end.
  std::size_t end = start;
  while (end < text.size() && text[end] != ' ' && text[end] != '\t' && text[end] != ',' && text[end] != '/') ++end;
  // A comma counts as decimal only with a digit directly on both sides: "1,5" does, while "1, 5"
  // is taken as two items and leaves the rest "5", which checkFields refuses as surplus text.
  decimalComma = end < text.size() && text[end] == ',' && end > start && isDigit(text[end - 1]) &&
                 end + 1 < text.size() && isDigit(text[end + 1]);
  std::size_t next = end;
  while (next < text.size() && (text[next] == ' ' || text[next] == '\t')) ++next;
  // One separating comma is dropped so that it does not become part of the rest. A slash is kept:
  // "100/2" gives the value 100 and the rest "/2".
  if (next < text.size() && text[next] == ',') ++next;
  // If nothing follows, next equals the length of the text, for which substr gives an empty rest.
  rest = platform::trim(text.substr(next));
  return true;
}

} // namespace io
