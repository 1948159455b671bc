#!/usr/bin/env python3
"""Expected values of the end-to-end calculations (endToEndTests.cpp), worked out from the case
scripts beside this file, independently of the program. Run by hand when a script changes:

    python3 src/calculation/tests/endToEnd/expectedValues.py

and copy the printed values into the tests. Python's standard library only: the normal
distribution of `statistics.NormalDist` (cdf, inv_cdf), everything else written out below.

How each value is obtained:
  E1  z = 1.5 + X1 - 2 X2 with X1 ~ N(5, 1), X2 ~ N(2, 0.5): linear in normal variables, so
      beta = mean(z) / sd(z) exactly, alpha_i = a_i sd_i / sd(z) (u = -alpha beta), for FORM and
      for the exact probability alike. Design value of the mean of X1 for beta 3: solve
      (m - 2.5) / sqrt(2) = 3. Design table over the mean of X1: beta(m) = (m - 2.5) / sqrt(2).
  E2  z = R - h, R ~ N(3.5, 0.3), h = Q / 1000 (the result table is the line through (0, 0) and
      (10000, 10)), Q ~ N(2000, 500): linear in normals again, beta = 1.5 / sqrt(0.3^2 + 0.5^2).
      Section length 0, one wind direction of probability 1 and block durations equal to the
      period leave every upscaling an identity, so the three schemes give the same design point.
      Closing-criterion values v of Q (Q deterministic at v): beta = (3.5 - v / 1000) / 0.3 and the
      standard-normal value of v, (v - 2000) / 500.
  E3  two wind directions of probability 0.5, rhoW 0: a direction's probability of failure is
      Q(beta_w) / 2, its beta after the probability -Phi^-1(Q(beta_w) / 2); the directions are
      independent, so the combination is p = p1 + p2 - p1 p2 exactly.
  E4  the preparatory formula z = h - x1 + x2 + 0.1 x3 + 0.1 x4 - x5 on the stand-in's five normal
      stochasts (ids 38, 39, 38, 39, 40; means 5, 2, 8, 18, 1; sds 1, 1, 1, 3, 0.5): linear, beta
      = (h - 1.4) / sqrt(2.35); alphas a_i sd_i / sd(z), condensed per id as sqrt(sum of squares)
      with the sign of the largest. The stability plug-in's z = beta(level 1) + X1, X1 ~ N(0, 1),
      gives the final beta = beta of the first water level.
  E5  Q of an exceedance-probability table (1000, 0.1), (3000, 0.001), interpolated linearly in
      ln p (and beyond the table along the same line): Q(p) = -1000 log10(p), so h = -log10 Phi(-u).
      z = 3.5 + 0.3 uR + log10 Phi(-uQ). Phi(-UQ) is uniform on (0, 1), so the probability of
      failure is exactly E[10^-(3.5 + 0.3 UR)] = 10^-3.5 exp((0.3 ln 10)^2 / 2). The FORM beta is
      the distance of the nearest point of z = 0, found by a Newton iteration on the Lagrange
      conditions with the exact gradient (below), and checked with the HLRF iteration on central
      differences of step 0.3 that the kernel's FORM uses.
"""

import math
from statistics import NormalDist

N = NormalDist()


def q_from_beta(beta):
    """Probability of failure of a reliability index."""
    return N.cdf(-beta)


def beta_from_q(q):
    return -N.inv_cdf(q)


def linear(mean, terms):
    """beta and alphas of z = mean + sum a_i X_i, X_i normal with sd_i; terms = [(a_i, sd_i)]."""
    sd = math.sqrt(sum((a * s) ** 2 for a, s in terms))
    return mean / sd, [a * s / sd for a, s in terms]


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


def e5_z(u_r, u_q):
    return 3.5 + 0.3 * u_r + math.log10(N.cdf(-u_q))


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


def e5_form_central(du=0.3, relaxation=0.75):
    """The kernel's FORM iteration: central differences of step du, beta = (z - g.u) / |g|."""
    u = [0.0, 0.0]
    beta = 0.0
    for _ in range(500):
        z = e5_z(*u)
        g = [(e5_z(*(u[j] + (du / 2 if j == i else 0.0) for j in range(2))) -
              e5_z(*(u[j] - (du / 2 if j == i else 0.0) for j in range(2)))) / du for i in range(2)]
        length = math.hypot(*g)
        beta = (z - sum(gi * ui for gi, ui in zip(g, u))) / length
        alpha = [gi / length for gi in g]
        target = [-a * beta for a in alpha]
        new = [relaxation * t + (1 - relaxation) * ui for t, ui in zip(target, u)]
        if max(abs(a - b) for a, b in zip(new, u)) < 1e-14:
            break
        u = new
    return beta


def main():
    print("E1")
    beta, alphas = linear(1.5 + 5.0 - 2.0 * 2.0, [(1.0, 1.0), (-2.0, 0.5)])
    print(f"  beta {beta:.10f}  alpha X1 {alphas[0]:.10f}  alpha X2 {alphas[1]:.10f}")
    print(f"  design value of the mean of X1 for beta 3: {2.5 + 3.0 * math.sqrt(2.0):.10f}")
    for m in (5.0, 5.5, 6.0, 6.5, 7.0):
        b = (m - 2.5) / math.sqrt(2.0)
        print(f"  table: mean {m}  beta {b:.10f}  q {q_from_beta(b):.10e}")

    print("E2")
    beta, alphas = linear(3.5 - 2.0, [(1.0, 0.3), (-1.0 / 1000.0, 500.0)])
    print(f"  beta {beta:.10f}  alpha R {alphas[0]:.10f}  alpha Q {alphas[1]:.10f}")
    for v in (2000.0, 2500.0, 3000.0):
        print(f"  criterion Q = {v}: beta {(3.5 - v / 1000.0) / 0.3:.10f}  u {(v - 2000.0) / 500.0:.10f}")

    print("E3")
    for label, means in (("(a)", (2000.0, 2000.0)), ("(b)", (2000.0, 1500.0))):
        betas = [linear(3.5 - m / 1000.0, [(1.0, 0.3), (-1.0 / 1000.0, 500.0)])[0] for m in means]
        p = [q_from_beta(b) / 2.0 for b in betas]
        combined = p[0] + p[1] - p[0] * p[1]
        print(f"  {label} per direction before the probability {betas[0]:.10f} {betas[1]:.10f}; after "
              f"{beta_from_q(p[0]):.10f} {beta_from_q(p[1]):.10f}; combined {beta_from_q(combined):.10f}")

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
    print(f"  FORM with central differences of 0.3: {e5_form_central():.10f}")


if __name__ == "__main__":
    main()
