#!/usr/bin/python3
"""Crude Monte Carlo or importance sampling of OpenTURNS (a general reliability library; Debian's
python3-openturns, installed by scripts/setup.sh peer) on one standard limit state of the
probabilistic test set, a fixed number of samples: the peer that bench/againstPeer.sh times the
kernel's methods against.

    /usr/bin/python3 bench/openturnsStates.py [-m CMC|IS] [-t THREADS] STATE SAMPLES RUNS

STATE is the state's number as bench/standardStates.cpp lists them (1 to 14). Each run draws
SAMPLES samples (blocks of 1000, as OpenTURNS' examples do, the last one shorter), with the
coefficient-of-variation target out of reach, so that every run does the same work. CMC (the
default) samples the variables' own distribution; IS samples the standard space of the variables
(the event mapped there) from a normal distribution of standard deviation 1.5 in every direction,
as the kernel's importance sampling draws with its multiplication factor 1.5. THREADS: the threads
OpenTURNS may evaluate a block on (1 unless given). Prints one line per run: the CPU time of the run
(this process's, all its threads) and its wall time in seconds, the evaluations of the limit state
and the beta of the estimated probability.

The states are those of the set (the variables' distributions and the formulas of
verification/probabilistic/standardLimitStates.cpp); 14 is 5 with its variables at other places,
which changes nothing for a symbolic formula.
"""
import argparse
import sys
import time

import openturns as ot

SQRT2 = "1.4142135623730951"
SEVEN_OVER_SQRT2 = "4.949747468305833"


def normal(mean, deviation):
    return ot.Normal(mean, deviation)


def lognormal(mean, deviation):
    """Lognormal by its mean and standard deviation, without shift (distribution code 4)."""
    return ot.LogNormalMuSigma(mean, deviation, 0.0).getDistribution()


def squares(names, first):
    return " + ".join("%s^2/%d.0" % (name, first + i) for i, name in enumerate(names))


def state(index):
    """(variable names, distributions, formula) of standard limit state `index`."""
    x6 = ["x%d" % i for i in range(1, 7)]
    x10 = ["x%d" % i for i in range(1, 11)]
    x25 = ["x%d" % i for i in range(1, 26)]
    states = {
        1: (["r", "s"], [normal(7.0, 1.0), normal(2.0, 1.0)], "r - s"),
        2: (x6, [lognormal(120.0, 12.0)] * 4 + [lognormal(50.0, 15.0), lognormal(40.0, 12.0)],
            "x1 + 2*x2 + 2*x3 + x4 - 5*x5 - 5*x6 + 0.001*(" + " + ".join("sin(100*%s)" % x for x in x6) + ")"),
        3: (["r", "s"], [normal(11.0, 1.0), normal(1.5, 0.5)], "r - s^2"),
        4: (["c"] + x10, [normal(0.5, 0.1)] + [normal(0.2, 0.1)] * 10, "c - (" + squares(x10, 1) + ")"),
        5: (["c"] + x25, [normal(0.5, 0.1)] + [normal(0.2, 0.1)] * 25, "c - (" + squares(x25, 1) + ")"),
        6: (["x1", "x2"], [normal(0.0, 1.0)] * 2, "0.1*(x1 - x2)^2 - (x1 + x2)/%s + 2.5" % SQRT2),
        # The first variable of the oblate spheroid is the deterministic 10.0: a constant here.
        7: (x10, [normal(0.0, 1.0)] * 10,
            "10.0 - (" + " + ".join("%s^2/%.1f" % (x, 1.0 + 0.1 * (i + 1)) for i, x in enumerate(x10)) + ")"),
        8: (["x1", "x2"], [normal(0.0, 1.0)] * 2, "3 - x1*x2"),
        9: (["x1", "x2"], [normal(15.0, 2.5), normal(5.0, 0.5)], "x1 >= x2 ? sqrt(x1 - x2) - 0.5 : -0.5"),
        10: (["x1", "x2", "x3"], [normal(10.0, 0.5), normal(0.0, 1.0), normal(4.0, 1.0)],
             "x3 <= 5 ? x1 - x2 - x3 : x3 - x2"),
        11: (["x1", "x2"], [normal(0.0, 1.0)] * 2,
             "3 - 0.5*(x1^2 + x2^2 - 2*x1*x2) - (x1 + x2)/%s" % SQRT2),
        12: (["x1", "x2"], [normal(0.0, 1.0)] * 2,
             "min(3 + 0.1*(x1 - x2)^2 - (x1 + x2)/{q}, 3 + 0.1*(x1 - x2)^2 + (x1 + x2)/{q}, "
             "{s} + (x1 - x2), {s} - (x1 - x2))".format(q=SQRT2, s=SEVEN_OVER_SQRT2)),
        13: (["x%d" % i for i in range(1, 6)], [normal(0.0, 1.0)] * 5,
             "max(2.677 - x1 - x2, 2.5 - x2 - x3, 2.323 - x3 - x4, 2.25 - x4 - x5)"),
    }
    return states[5 if index == 14 else index]


def main():
    parser = argparse.ArgumentParser(usage=__doc__)
    parser.add_argument("-m", dest="method", choices=["CMC", "IS"], default="CMC")
    parser.add_argument("-t", dest="threads", type=int, default=1)
    parser.add_argument("numbers", type=int, nargs=3)
    arguments = parser.parse_args()
    index, samples, runs = arguments.numbers
    ot.TBB.SetThreadsNumber(arguments.threads)
    ot.Log.Show(ot.Log.NONE)
    names, distributions, formula = state(index)
    model = ot.SymbolicFunction(names, [formula])
    block = min(1000, samples)
    for _ in range(runs):
        vector = ot.CompositeRandomVector(model, ot.RandomVector(ot.ComposedDistribution(distributions)))
        event = ot.ThresholdEvent(vector, ot.Less(), 0.0)
        ot.RandomGenerator.SetSeed(1)
        if arguments.method == "IS":
            standard = ot.StandardEvent(event)
            n = len(names)
            instrumental = ot.Normal([0.0] * n, [1.5] * n, ot.CorrelationMatrix(n))
            algorithm = ot.ProbabilitySimulationAlgorithm(standard, ot.ImportanceSamplingExperiment(instrumental))
        else:
            algorithm = ot.ProbabilitySimulationAlgorithm(event, ot.MonteCarloExperiment())
        algorithm.setBlockSize(block)
        algorithm.setMaximumOuterSampling((samples + block - 1) // block)
        algorithm.setMaximumCoefficientOfVariation(0.0)
        calls = model.getEvaluationCallsNumber()
        cpu = time.process_time()
        wall = time.perf_counter()
        algorithm.run()
        wall = time.perf_counter() - wall
        cpu = time.process_time() - cpu
        pf = algorithm.getResult().getProbabilityEstimate()
        beta = -ot.DistFunc.qNormal(pf) if 0.0 < pf < 1.0 else float("nan")
        print("%.6f %.6f %d %.10g" % (cpu, wall, model.getEvaluationCallsNumber() - calls, beta))
    return 0


if __name__ == "__main__":
    sys.exit(main())
