#!/usr/bin/env python3
"""Expected values of the end-to-end calculations (endToEndTests.cpp), worked out from the case
scripts beside this file, independently of the program. Run by hand when a script changes:

    python3 src/calculation/tests/endToEnd/expectedValues.py

and copy the printed values into the tests. Python's standard library only: the normal
distribution of `statistics.NormalDist` (cdf, inv_cdf), everything else written out below.

Two normal distributions. The kernel's probability of a reliability index is not the exact normal
tail but the five-term polynomial 26.2.17 of Abramowitz and Stegun (absolute error below 7.5e-8),
and its inverse a search on that same polynomial. Where a case turns betas into probabilities and
back (the wind-direction probability, the combination over wind directions, the exceedance
probability of a table distribution), its value is worked out twice: exactly, with NormalDist, and
with that polynomial (`as_q`, inverted here by bisection to the last bit). The tests assert the
polynomial's value to 1e-9; the exact one shows how far the approximation itself moves the result
(about 2e-6 in E3 and 1e-5 in E5), which no tolerance of ours should hide.

How each value is obtained:
  E1  z = 1.5 + X1 - 2 X2 with X1 ~ N(5, 1), X2 ~ N(2, 0.5): linear in normal variables, so
      beta = mean(z) / sd(z) exactly, alpha_i = a_i sd_i / sd(z) (u = -alpha beta), for FORM and
      for the exact probability alike. Design value of the mean of X1 for beta 3: solve
      (m - 2.5) / sqrt(2) = 3. Design table over the mean of X1: beta(m) = (m - 2.5) / sqrt(2).
      Under an AND tree with a second branch z = 61.5 + X1 (beta 61.5): both fail together with a
      probability below that of beta 61.5, far below 1e-300, where the kernel's probabilities are
      floored; the tree's beta is that of 1e-300 by the A&S tail, and its alphas, which no variable
      moves, are those of the branch that cannot fail: X1 alone, alpha 1.
  E2  z = R - h, R ~ N(3.5, 0.3), h = Q / 1000 (the result table is the line through (0, 0) and
      (10000, 10)), Q ~ N(2000, 500): linear in normals again, beta = 1.5 / sqrt(0.3^2 + 0.5^2).
      Section length 0, one wind direction of probability 1 and block durations equal to the
      period leave every upscaling an identity, so the three schemes give the same design point.
      Closing-criterion values v of Q (Q deterministic at v): beta = (3.5 - v / 1000) / 0.3 and the
      standard-normal value of v, (v - 2000) / 500.
      Design table over the mean m of R (design method 3): beta(m) = (m - 2) / sqrt(0.3^2 + 0.5^2),
      q its tail and the return period -1 / ln(1 - q) (1 / q above beta 5.6). With
      `--e2-design-table FILE` the table from 3.0 to 4.0 in steps of 0.25 is also written to FILE in
      the layout of the kernel's design-table file: the reference of the integration driver's own
      case (verification/integration/tests/ownFixture/).
  E3  two wind directions of probability 0.5, rhoW 0: a direction's probability of failure is
      Q(beta_w) / 2, its beta after the probability -Phi^-1(Q(beta_w) / 2); the directions are
      independent, so the combination is p = p1 + p2 - p1 p2 exactly. The wind direction's own
      alpha: f = (sum beta_w Q(beta_w) / sum Q(beta_w)) / beta_combined over the betas before the
      probability, alpha = -sqrt(1 - f^2) when |f| < 0.99999999, else 0.
  E4  the preparatory formula z = h - x1 + x2 + 0.1 x3 + 0.1 x4 - x5 on the stand-in's five normal
      stochasts (ids 38, 39, 38, 39, 40; means 5, 2, 8, 18, 1; sds 1, 1, 1, 3, 0.5): linear, beta
      = (h - 1.4) / sqrt(2.35); alphas a_i sd_i / sd(z), condensed per id as sqrt(sum of squares)
      with the sign of the largest. The stability plug-in's z = beta(level 1) + X1, X1 ~ N(0, 1),
      gives the final beta = beta of the first water level.
  E5  Q of an exceedance-probability table (1000, 0.1), (3000, 0.001), interpolated linearly in
      ln p (and beyond the table along the same line): Q(p) = -1000 log10(p), so h = -log10 Phi(-u).
      z = 3.5 + 0.3 uR + log10 Phi(-uQ). Phi(-UQ) is uniform on (0, 1), so the probability of
      failure is exactly E[10^-(3.5 + 0.3 UR)] = 10^-3.5 exp((0.3 ln 10)^2 / 2). The FORM beta is
      the distance of the nearest point of z = 0, found by the HLRF iteration with the exact
      gradient (below), and checked with the HLRF iteration on central
      differences of step 0.3 that the kernel's FORM uses.
  Sampling (E1, E5 with directional sampling): checked against the exact beta within three standard
      errors; the standard error of a run that stopped at the variation coefficient v of its
      probability of failure is v pf / phi(beta).
  Input with a meaning (badInputTests.cpp): E2 with R's standard deviation 0 is R = 3.5 fixed, so
      beta = 1.5 / 0.5; E3 with the probabilities 1 and 0 is E2 (the second direction never occurs:
      p = 1 Q(beta) + 0 Q(beta) - 0), its beta after the probability 1 the A&S round trip of E2's
      beta; E2 with the probability 0 never fails: p = 0, floored at 1e-300 as every probability
      is before its beta, which is as_beta(1e-300). E2 with the water level 1e308 at Q = 10000 is
      z = R - 1e304 Q, linear: beta = (3.5 - 2000e304) / sqrt(0.3^2 + (500e304)^2), -4 to the
      last digit (computed exactly, since the square of the gradient overflows a real).
"""

import math
from fractions import Fraction
from statistics import NormalDist

N = NormalDist()


def q_from_beta(beta):
    """Probability of failure of a reliability index."""
    return N.cdf(-beta)


def beta_from_q(q):
    return -N.inv_cdf(q)


def as_tail(x):
    """The normal tail by Abramowitz and Stegun 26.2.17, with the constants as published."""
    t = 1.0 / (1.0 + 0.2316419 * abs(x))
    density = math.exp(-(x * x) / 2.0) / 2.506628274631
    return density * t * (0.31938153 + t * (-0.356563782 + t * (1.781477937 + t * (-1.821255978 + t * 1.330274429))))


def as_q(beta):
    return as_tail(beta) if beta >= 0.0 else 1.0 - as_tail(beta)


def as_beta(q):
    """The inverse of as_q by bisection (as_q decreases)."""
    low, high = -40.0, 40.0
    for _ in range(300):
        middle = (low + high) / 2.0
        if as_q(middle) > q:
            low = middle
        else:
            high = middle
    return (low + high) / 2.0


def linear(mean, terms):
    """beta and alphas of z = mean + sum a_i X_i, X_i normal with sd_i; terms = [(a_i, sd_i)]."""
    sd = math.sqrt(sum((a * s) ** 2 for a, s in terms))
    return mean / sd, [a * s / sd for a, s in terms]


def ds_standard_error(variation, beta):
    """Standard error of the beta of a sampling method that stopped when the variation coefficient of
    its probability of failure reached `variation`: v pf / phi(beta) (the derivative of the beta)."""
    return variation * q_from_beta(beta) / N.pdf(beta)


def condense(ids, alphas):
    out = []
    for d in dict.fromkeys(ids):
        group = [a for i, a in zip(ids, alphas) if i == d]
        largest = 0.0
        for a in group:
            if abs(a) > abs(largest):
                largest = a
        s = math.sqrt(sum(a * a for a in group))
        out.append((d, -s if largest < 0 else s))
    return out


def e5_z(u_r, u_q, q=q_from_beta):
    return 3.5 + 0.3 * u_r + math.log10(q(u_q))


def e5_gradient(u_r, u_q):
    # d/du log10 Phi(-u) = -phi(u) / (Phi(-u) ln 10)
    return 0.3, -N.pdf(u_q) / (N.cdf(-u_q) * math.log(10.0))


def e5_form_exact():
    """HLRF with the exact gradient, iterated to a fixed point (converges: z is close to linear)."""
    u = [0.0, 0.0]
    for _ in range(200):
        z = e5_z(*u)
        g = e5_gradient(*u)
        gg = g[0] ** 2 + g[1] ** 2
        s = (sum(gi * ui for gi, ui in zip(g, u)) - z) / gg
        new = [s * gi for gi in g]
        if max(abs(a - b) for a, b in zip(new, u)) < 1e-15:
            u = new
            break
        u = new
    return math.hypot(*u), u


def e5_form_central(q=q_from_beta, du=0.3, relaxation=0.75):
    """The kernel's FORM iteration: central differences of step du, beta = (z - g.u) / |g|."""
    u = [0.0, 0.0]
    beta = 0.0
    for _ in range(500):
        z = e5_z(*u, q=q)
        g = [(e5_z(*(u[j] + (du / 2 if j == i else 0.0) for j in range(2)), q=q) -
              e5_z(*(u[j] - (du / 2 if j == i else 0.0) for j in range(2)), q=q)) / du for i in range(2)]
        length = math.hypot(*g)
        beta = (z - sum(gi * ui for gi, ui in zip(g, u))) / length
        alpha = [gi / length for gi in g]
        target = [-a * beta for a in alpha]
        new = [relaxation * t + (1 - relaxation) * ui for t, ui in zip(target, u)]
        if max(abs(a - b) for a, b in zip(new, u)) < 1e-14:
            break
        u = new
    return beta


def e5_pf_as(intervals=4000, limit=9.0):
    """Probability of failure when the table look-up takes p from the A&S tail: failure when
    as_q(uQ) < 10^-(3.5 + 0.3 uR), i.e. uQ > as_beta(that), so pf = integral of
    phi(r) Phi(-as_beta(10^-(3.5 + 0.3 r))) dr, by Simpson's rule on [-limit, limit]."""
    h = 2.0 * limit / intervals
    total = 0.0
    for k in range(intervals + 1):
        r = -limit + k * h
        weight = 1 if k in (0, intervals) else (4 if k % 2 else 2)
        total += weight * N.pdf(r) * N.cdf(-as_beta(10.0 ** -(3.5 + 0.3 * r)))
    return total * h / 3.0


E2_TABLE = (3.0, 3.25, 3.5, 3.75, 4.0)


def e2_table_row(m):
    beta = (m - 2.0) / math.sqrt(0.3 ** 2 + 0.5 ** 2)
    q = as_q(beta)
    period = 1.0 / q if beta > 5.6 else -1.0 / math.log(1.0 - q)
    return m, q, period, beta


def write_e2_design_table(path):
    with open(path, "w") as out:
        out.write("".join(f"{title:>25}" for title in ("Value", "Failure probability", "Return period (year)", "Beta")))
        out.write("\n")
        for m in E2_TABLE:
            out.write("".join(f"{value:25.5G}" for value in e2_table_row(m)) + "\n")


def main():
    print("E1")
    beta, alphas = linear(1.5 + 5.0 - 2.0 * 2.0, [(1.0, 1.0), (-2.0, 0.5)])
    print(f"  beta {beta:.10f}  alpha X1 {alphas[0]:.10f}  alpha X2 {alphas[1]:.10f}")
    print(f"  directional sampling stopped at a variation coefficient of 0.02: standard error of beta "
          f"{ds_standard_error(0.02, beta):.10f}")
    print(f"  design value of the mean of X1 for beta 3: {2.5 + 3.0 * math.sqrt(2.0):.10f}")
    print(f"  AND tree with a branch that cannot fail: beta {as_beta(1e-300):.10f}  alpha X1 1")
    for m in (5.0, 5.5, 6.0, 6.5, 7.0):
        b = (m - 2.5) / math.sqrt(2.0)
        # The return period of a beta: -1 / ln(Phi(beta)) (beta below 5.6); with the A&S tail, as
        # the table writes them, beside the exact ones.
        print(f"  table: mean {m}  beta {b:.10f}  q {q_from_beta(b):.10e} (A&S {as_q(b):.10e})  "
              f"T {-1.0 / math.log(N.cdf(b)):.10f} (A&S {-1.0 / math.log(1.0 - as_q(b)):.10f})")

    print("E2")
    beta, alphas = linear(3.5 - 2.0, [(1.0, 0.3), (-1.0 / 1000.0, 500.0)])
    print(f"  beta {beta:.10f}  alpha R {alphas[0]:.10f}  alpha Q {alphas[1]:.10f}")
    for v in (2000.0, 2500.0, 3000.0):
        print(f"  criterion Q = {v}: beta {(3.5 - v / 1000.0) / 0.3:.10f}  u {(v - 2000.0) / 500.0:.10f}")
    for m in E2_TABLE:
        value, q, period, beta = e2_table_row(m)
        print(f"  table: mean of R {value}  beta {beta:.10f}  q {q:.10e}  return period {period:.6f}")

    print("Input with a meaning")
    print(f"  E2, R with standard deviation 0: beta {1.5 / 0.5:.10f}")
    e2 = linear(3.5 - 2.0, [(1.0, 0.3), (-1.0 / 1000.0, 500.0)])[0]
    print(f"  E3 with the probabilities 1 and 0: beta {as_beta(as_q(e2) * 1.0 + as_q(e2) * 0.0):.10f}")
    print(f"  E2 with the probability 0: beta {as_beta(1e-300):.10f}")
    # R's 0.3 changes the denominator 5e306 by a factor 1 + 1.8e-615: left out, exactly.
    huge = Fraction(10) ** 304
    print(f"  E2 with the water level 1e308: beta {float((Fraction(35, 10) - 2000 * huge) / (500 * huge)):.10f}")

    print("E3")
    for label, means in (("(a)", (2000.0, 2000.0)), ("(b)", (2000.0, 1500.0))):
        betas = [linear(3.5 - m / 1000.0, [(1.0, 0.3), (-1.0 / 1000.0, 500.0)])[0] for m in means]
        for name, q, inverse in (("exact", q_from_beta, beta_from_q), ("A&S", as_q, as_beta)):
            p = [q(b) / 2.0 for b in betas]
            combined = inverse(p[0] + p[1] - p[0] * p[1])
            f = sum(b * q(b) for b in betas) / sum(q(b) for b in betas) / combined
            wind = -math.sqrt(1.0 - f * f) if abs(f) < 0.99999999 else 0.0
            print(f"  {label} {name}: before the probability {betas[0]:.10f} {betas[1]:.10f}; after "
                  f"{inverse(p[0]):.10f} {inverse(p[1]):.10f}; combined {combined:.10f}; "
                  f"wind-direction alpha {wind:.10f}")

    print("E4")
    ids = [38, 39, 38, 39, 40]
    terms = [(-1.0, 1.0), (1.0, 1.0), (0.1, 1.0), (0.1, 3.0), (-1.0, 0.5)]
    for h in (3.0, 4.0):
        beta, alphas = linear(h - 5.0 + 2.0 + 0.8 + 1.8 - 1.0, terms)
        condensed = ", ".join(f"{d}: {a:.10f}" for d, a in condense(ids, alphas))
        print(f"  level {h}: beta {beta:.10f}  condensed {condensed}")

    print("E5")
    pf = 10.0 ** -3.5 * math.exp((0.3 * math.log(10.0)) ** 2 / 2.0)
    form, u = e5_form_exact()
    print(f"  exact pf {pf:.10e}  beta {beta_from_q(pf):.10f}")
    print(f"  FORM beta {form:.10f} at u = ({u[0]:.8f}, {u[1]:.8f}); "
          f"alphas ({-u[0] / form:.8f}, {-u[1] / form:.8f})")
    print(f"  FORM with central differences of 0.3: {e5_form_central():.10f}; with the A&S tail "
          f"{e5_form_central(as_q):.10f}")
    pf_as = e5_pf_as()
    print(f"  exact pf with the A&S tail in the table look-up: {pf_as:.10e}; its beta by the A&S "
          f"inverse {as_beta(pf_as):.10f}")
    print(f"  directional sampling stopped at a variation coefficient of 0.01: standard error of beta "
          f"{ds_standard_error(0.01, as_beta(pf_as)):.10f}")


if __name__ == "__main__":
    import sys
    if len(sys.argv) == 3 and sys.argv[1] == "--e2-design-table":
        write_e2_design_table(sys.argv[2])
    main()
