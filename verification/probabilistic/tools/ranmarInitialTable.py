#!/usr/bin/env python3
"""Initial table of the universal random generator of Marsaglia and Zaman (RANMAR).

Written from the published initialisation alone, independently of the kernel, to give the
expected table of the random-generator test (seeds 10000 and 10000): prints the 97 values
u(1..97), each rounded to 16 decimal places, as C++ initialisers, then C, CD and CM.

    python3 ranmarInitialTable.py [seed1 seed2]

Published initialisation (integer arithmetic, every value exact):
    i = mod(seed1/177, 177) + 2, j = mod(seed1, 177) + 2,
    k = mod(seed2/169, 178) + 1, l = mod(seed2, 169)
    for each of the 97 values, 24 bits, from the value 0.5 down:
        m = mod(mod(i*j, 179)*k, 179); i = j; j = k; k = m
        l = mod(53*l + 1, 169)
        if mod(l*m, 64) >= 32: s = s + t
        t = t/2
    C = 362436/2^24, CD = 7654321/2^24, CM = 16777213/2^24
"""
import sys
from fractions import Fraction


def ranmar_table(seed1, seed2):
    i = (seed1 // 177) % 177 + 2
    j = seed1 % 177 + 2
    k = (seed2 // 169) % 178 + 1
    l = seed2 % 169
    table = []
    for _ in range(97):
        s = Fraction(0)
        t = Fraction(1, 2)
        for _ in range(24):
            m = (((i * j) % 179) * k) % 179
            i, j, k = j, k, m
            l = (53 * l + 1) % 169
            if (l * m) % 64 >= 32:
                s += t
            t /= 2
        table.append(s)
    return table


def rounded16(value):
    """The exact fraction rounded half away from zero to 16 decimals, as text."""
    scaled = value * 10**16
    n = int(scaled)
    if scaled - n >= Fraction(1, 2):
        n += 1
    return "%d.%016d" % (n // 10**16, n % 10**16)


def main():
    seed1, seed2 = (int(sys.argv[1]), int(sys.argv[2])) if len(sys.argv) == 3 else (10000, 10000)
    table = ranmar_table(seed1, seed2)
    for first in range(0, 97, 4):
        print("    " + ", ".join(rounded16(v) for v in table[first:first + 4]) + ",")
    for name, v in (("C", Fraction(362436, 2**24)), ("CD", Fraction(7654321, 2**24)),
                    ("CM", Fraction(16777213, 2**24))):
        print("// %s = %s" % (name, rounded16(v)))


if __name__ == "__main__":
    main()
