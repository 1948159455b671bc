#!/usr/bin/env python3
"""The generator of the reference input report: its blocks other than the hydraulic grids equal a
hand-checked excerpt, two grids equal hand-written ones, and every result shows its 336 grids."""

import os
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.dirname(HERE))

import makeInputReference  # noqa: E402

RULE = "-" * 142
GRID_LINES = 13  # rule, selection, empty, two titles, column values, rule, five rows, rule


def split_grids(lines):
    """The lines outside the grids, and the grids (a grid begins with a rule and a selection line)."""
    rest, grids, i = [], [], 0
    while i < len(lines):
        if lines[i] == RULE and i + 1 < len(lines) and lines[i + 1].startswith("R = "):
            grids.append(lines[i:i + GRID_LINES])
            i += GRID_LINES
        else:
            rest.append(lines[i])
            i += 1
    return rest, grids


class InputReference(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.lines = makeInputReference.input_report().split("\n")[:-1]
        cls.rest, cls.grids = split_grids(cls.lines)

    def test_blocks_outside_the_grids_equal_the_hand_checked_excerpt(self):
        with open(os.path.join(HERE, "inputExcerpt.txt"), encoding="ascii") as f:
            excerpt = f.read().split("\n")[:-1]
        self.assertEqual(self.rest, excerpt)

    def test_every_result_shows_one_grid_per_point_of_axes_three_four_and_five(self):
        self.assertEqual(len(self.grids), 2 * 2 * 2 * 2 * 6 * 7 * 8)
        self.assertEqual(len(self.lines), len(self.rest) + GRID_LINES * len(self.grids))
        angles = [g[1][:14] for g in self.grids]
        self.assertEqual(angles.count("R =      0.000"), len(self.grids) // 2)
        self.assertEqual(angles.count("R =    180.000"), len(self.grids) // 2)

    def test_first_grid(self):
        self.assertEqual(self.grids[0], [
            RULE,
            "R =      0.000  A =      3.100 aa  B =      4.100 bb  C =      5.100 cc",
            "",
            "Q m3/s",
            "      ||      m m+NAP",
            "      \\/        1.100      1.200      1.300      1.400",
            RULE,
            "     2.100     11.111     21.111     31.111     41.111",
            "     2.200     12.111     22.111     32.111     42.111",
            "     2.300     13.111     23.111     33.111     43.111",
            "     2.400     14.111     24.111     34.111     44.111",
            "     2.500     15.111     25.111     35.111     45.111",
            RULE])

    def test_last_grid(self):
        self.assertEqual(self.grids[-1], [
            RULE,
            "R =    180.000  A =      3.600 aa  B =      4.700 bb  C =      5.800 cc",
            "",
            "Q m3/s",
            "      ||      m m+NAP",
            "      \\/        1.100      1.200      1.300      1.400",
            RULE,
            "     2.100     11.678     21.678     31.678     41.678",
            "     2.200     12.678     22.678     32.678     42.678",
            "     2.300     13.678     23.678     33.678     43.678",
            "     2.400     14.678     24.678     34.678     44.678",
            "     2.500     15.678     25.678     35.678     45.678",
            RULE])

    def test_fields(self):
        F, G, I = makeInputReference.F, makeInputReference.G, makeInputReference.I
        self.assertEqual(F(0.0, 7, 0), "     0.")
        self.assertEqual(F(-3.0, 9, 2), "    -3.00")
        self.assertEqual(F(0.5, 4, 3), ".500")          # no room for the zero before the point
        self.assertEqual(F(12345.0, 4, 1), "****")
        self.assertEqual(F(0.125, 5, 2), " 0.13")       # a half away from zero
        self.assertEqual(G(10.0, 12, 4), "   10.00    ")
        self.assertEqual(G(0.5, 12, 4), "  0.5000    ")
        self.assertEqual(G(30.0, 14, 6), "   30.0000    ")
        self.assertEqual(I(12346, 8), "   12346")


if __name__ == "__main__":
    unittest.main()
