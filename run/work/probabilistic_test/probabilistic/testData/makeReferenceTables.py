#!/usr/bin/env python3
"""Writes the reference tables of the inverse-distribution tests into this folder.

    python3 makeReferenceTables.py            (writes the seven .dat files beside this script)

The tables stand in for those of an outside numerical tool. Every x is computed here from the
distribution's own cumulative distribution function, solved for x by hand (each formula below
says which function and how it was inverted); nothing of the kernel is called or copied. Only
the Python standard library is used.

How the numbers relate to what the tests do:
- The grid is u = -8, -7.9, ..., 8 (161 rows); p = Phi(u) = erfc(-u/sqrt(2))/2 in double
  precision (the C library's erfc through math.erfc).
- Each number is written with repr(), the shortest text that reads back as the same double, so
  the tests read exactly the p from which x was computed.
- The tests pass q = 1 - p computed in double precision from the file's p. Close to u = -8 and
  u = 8 that double q differs from the exact tail by several per cent (the spacing of doubles
  next to 1 is 1.1e-16), far more than the 0.001 margin of the tests. So every x is computed
  from the file's p with q = 1.0 - p in double precision, as the tests pass it; an x computed
  from the exact tail would fail those rows.
- Parameters keep every x away from 0 where a relative margin would make a sign change or a
  tiny value meaningless (the Gumbel location, the Pareto location).
- The parameters that the tables choose (the tests fix the others) are not 0 or 1, where a
  wrong operation on them would give the same x: the Gumbel scale parameter a = 2.5 (a kernel
  multiplying by a instead of dividing would pass with a = 1), the Pareto location 1.5.

Files (one row per line, numbers separated by blanks, no header):
  expinvMLTest.dat     u, p, lambda, x
  logninvMLTest.dat    u, x
  gumbelinvMLTest.dat  u, p, location, scale (= 1/a, not read), a, mean, standard deviation, x
  weibinvMLTest.dat    u, p, scale, shape, x
  gpinvMLTest.dat      u, p, shape 1, shape 2, scale, location, x for shape 1, x for shape 2
  raylNinvMLTest.dat   u, p, sigma, x (N = 1)
  longinvTest.dat      u, mu, sigma (1000 rows of input, no reference values)
"""

import math
import os

HERE = os.path.dirname(os.path.abspath(__file__))

# Euler's constant, for the mean of the Gumbel distribution.
EULER_GAMMA = 0.5772156649015329


def grid():
    """u = -8.0 ... 8.0 in steps of 0.1, each value the double nearest to k/10."""
    return [k / 10.0 for k in range(-80, 81)]


def phi(u):
    """Standard normal distribution function by its relation to the complementary error
    function, Phi(u) = erfc(-u/sqrt(2))/2, in double precision."""
    return 0.5 * math.erfc(-u / math.sqrt(2.0))


def exponential_x(p, rate):
    """F(x) = 1 - exp(-rate*x), x >= 0. Solving F(x) = p: x = -ln(1 - p)/rate = -ln(q)/rate."""
    q = 1.0 - p
    return -math.log(q) / rate


def lognormal_x(u, mu, sigma):
    """ln(x) is normal with mean mu and standard deviation sigma: F(x) = Phi((ln x - mu)/sigma).
    Solving F(x) = Phi(u): x = exp(mu + sigma*u)."""
    return math.exp(mu + sigma * u)


def gumbel_x(p, location, a):
    """Gumbel distribution of maxima: F(x) = exp(-exp(-a*(x - location))).
    Solving F(x) = p: x = location - ln(-ln p)/a. Its mean is location + gamma/a (gamma Euler's
    constant) and its standard deviation pi/(a*sqrt(6))."""
    return location - math.log(-math.log(p)) / a


def weibull_x(p, scale, shape):
    """F(x) = 1 - exp(-(x/scale)^shape), x >= 0. Solving F(x) = p:
    x = scale*(-ln(1 - p))^(1/shape) = scale*(-ln q)^(1/shape)."""
    q = 1.0 - p
    return scale * (-math.log(q)) ** (1.0 / shape)


def pareto_x(p, location, scale, shape):
    """Generalised Pareto distribution, F(x) = 1 - (1 + shape*(x - location)/scale)^(-1/shape)
    (for shape 0 the limit 1 - exp(-(x - location)/scale)). Solving F(x) = p with q = 1 - p:
    x = location + scale*(q^(-shape) - 1)/shape (shape 0: location - scale*ln q)."""
    q = 1.0 - p
    if shape == 0.0:
        return location - scale * math.log(q)
    return location + scale * (q ** (-shape) - 1.0) / shape


def rayleigh_n_x(p, sigma, n):
    """Largest of n independent Rayleigh values: F(x) = (1 - exp(-x^2/(2 sigma^2)))^n.
    Solving F(x) = p: x = sigma*sqrt(-2 ln(1 - p^(1/n))); for n = 1 the term 1 - p is the
    double q = 1 - p of the tests."""
    return sigma * math.sqrt(-2.0 * math.log(1.0 - p ** (1.0 / n)))


def text(values):
    return " ".join(repr(float(v)) for v in values)


def write(name, rows):
    with open(os.path.join(HERE, name), "w", newline="\n") as f:
        for row in rows:
            f.write(text(row) + "\n")


def main():
    us = grid()

    rate = 0.5
    write("expinvMLTest.dat",
          [(u, phi(u), rate, exponential_x(phi(u), rate)) for u in us])

    # The tests use mu 2 and sigma 1, given directly and as mean e^2.5 and standard deviation
    # sqrt((e - 1) e^5) of the same distribution.
    write("logninvMLTest.dat", [(u, lognormal_x(u, 2.0, 1.0)) for u in us])

    # The scale parameter is not 1, so that multiplying by it in place of dividing cannot pass.
    location, a = 5.0, 2.5
    mean = location + EULER_GAMMA / a
    sd = math.pi / (a * math.sqrt(6.0))
    write("gumbelinvMLTest.dat",
          [(u, phi(u), location, 1.0 / a, a, mean, sd, gumbel_x(phi(u), location, a)) for u in us])

    scale, shape = 2.0, 1.5
    write("weibinvMLTest.dat",
          [(u, phi(u), scale, shape, weibull_x(phi(u), scale, shape)) for u in us])

    # No parameter at 0 or 1, where a wrong operation on it (a product for a sum, a power) could pass.
    shape1, shape2, gp_scale, gp_location = 0.1, -0.1, 0.9, 1.5
    write("gpinvMLTest.dat",
          [(u, phi(u), shape1, shape2, gp_scale, gp_location,
            pareto_x(phi(u), gp_location, gp_scale, shape1),
            pareto_x(phi(u), gp_location, gp_scale, shape2)) for u in us])

    sigma = 1.5
    write("raylNinvMLTest.dat",
          [(u, phi(u), sigma, rayleigh_n_x(phi(u), sigma, 1.0)) for u in us])

    # 1000 input rows for the comparison of two routes of the lognormal inverse: every
    # combination of 10 values of u (-8 to 8), of mu (-3 to 3) and of sigma (0.1 to 2.0).
    us10 = [-8.0 + 16.0 * i / 9.0 for i in range(10)]
    mus = [-3.0 + 6.0 * i / 9.0 for i in range(10)]
    sigmas = [0.1 + 1.9 * i / 9.0 for i in range(10)]
    write("longinvTest.dat", [(u, mu, s) for u in us10 for mu in mus for s in sigmas])


if __name__ == "__main__":
    main()
