#!/usr/bin/env python3
"""Writes the reference input report of the test project that the report test compares with.

The report test fills a record with the test-data builder's fixed project, writes the input report
of it and compares the report, line by line, with this reference. The reference is made here
without the kernel: the project's record is rebuilt from the builder's description, regrouped as
the post-processing regroups it, and written block by block with the documented layout of the
input report. See README.md beside this file.

    makeInputReference.py <output file>

Standard library only. The output is the same on every run.
"""

import struct
import sys
from decimal import ROUND_HALF_UP, Decimal

RULE_LENGTH = 142
SHORT_RULE_LENGTH = 60


# ---- Numbers as the report's fields write them ------------------------------------------------

def single(x):
    """x rounded to single precision and widened again (a 4-byte real stored in an 8-byte one)."""
    return struct.unpack("f", struct.pack("f", x))[0]


def fixed_digits(x, d):
    """x with d decimals, rounded from its exact binary value, halves away from zero."""
    q = Decimal(x).quantize(Decimal(1).scaleb(-d), rounding=ROUND_HALF_UP)
    text = format(q, "f")
    if d == 0:
        text += "."
    return text


def F(x, w, d):
    """Fw.d: fixed notation, right-aligned in w characters; w asterisks when it does not fit."""
    text = fixed_digits(x, d)
    if len(text) > w and text.startswith(("0.", "-0.")):
        text = text.replace("0.", ".", 1)  # the zero before the point only when the width allows
    return text.rjust(w) if len(text) <= w else "*" * w


def I(n, w):
    """Iw: right-aligned integer; w asterisks when it does not fit."""
    text = str(n)
    return text.rjust(w) if len(text) <= w else "*" * w


def G(x, w, d):
    """Gw.d for the values of this report: fixed notation with d significant digits in w - 4
    characters and 4 blanks after it, for magnitudes (rounded to d digits) from 0.1 below 10^d;
    zero as F(w-4).(d-1) and 4 blanks."""
    if x == 0:
        return F(0.0, w - 4, d - 1) + " " * 4
    magnitude = abs(Decimal(x))
    for k in range(0, d + 1):  # k digits before the point
        decimals = d - k
        rounded = magnitude.quantize(Decimal(1).scaleb(-decimals), rounding=ROUND_HALF_UP)
        if (k == 0 and Decimal("0.1") <= rounded < 1) or (k > 0 and 10 ** (k - 1) <= rounded < 10 ** k):
            return F(x, w - 4, decimals) + " " * 4
    raise ValueError("G editing in exponent form is not needed for this report: %r" % x)


def A(text, declared, w=None):
    """A text of its declared length (blank-padded); with w, its first w characters."""
    padded = text.ljust(declared)[:declared]
    return padded if w is None else padded[:w].rjust(w)


class Report:
    def __init__(self):
        self.lines = []

    def line(self, text=""):
        self.lines.append(text.rstrip(" "))

    def rule(self, character="-", length=RULE_LENGTH):
        self.line(character * length)

    def column_titles(self, *lines):
        """The column titles of a table between two rules."""
        self.rule()
        for text in lines:
            self.line(text)
        self.rule()

    def close_block(self):
        self.rule()
        self.line()

    def text(self):
        return "".join(line + "\n" for line in self.lines)


# ---- The builder's record -----------------------------------------------------------------------

def build_record():
    """The test project as the builder writes it, regrouped as post-processing regroups it. Fields
    the builder leaves alone keep the record defaults (numbers 0, texts blank, the numerics'
    method 1, FORM start method 1 and 50 FORM iterations)."""
    strength = [  # id, name, stochastic, rhoX, rhoT, rhoW
        (1, "Dijkhoogte h_d", True, 0.0, 1.0, 2.0),
        (2, "Buitenbermhoogte", True, 0.1, 1.1, 2.1),
        (3, "Buitenbermbreedte", False, 0.2, 1.2, 2.2),
    ]
    variables = {}
    for vid, name, stochastic, rx, rt, rw in strength:
        i = vid
        variables[vid] = {
            "id": vid, "name": name, "stochastic": stochastic, "rhoX": rx, "rhoT": rt, "rhoW": rw,
            "deterministic": 10.0 * i, "p1": 10.0 * i + 1, "p2": 10.0 * i + 2, "p3": 10.0 * i + 3,
            "p4": 10.0 * i + 4, "variation": 10.0 * i + 5, "length": 10.0 * i + 6,
            "deviation": 1, "distribution": -1,
        }
    variables[1]["distribution"] = 0
    variables[2]["distribution"] = 1
    variables[2]["deviation"] = 0

    submechanisms = [  # name, method, linked strength variables in order
        ("Name of submechanism " + I(1, 5), 1, [1, 2]),
        ("Name of submechanism " + I(2, 5), 5, [1, 2, 3]),
        ("Name of submechanism " + I(3, 5), 4, [3]),
    ]

    angles = [180.0 * (i - 1) for i in (1, 2)]
    wind = []
    for i in (1, 2):
        wind.append({
            "angle": angles[i - 1], "setup": float(i), "reduction": i + 0.1,
            "fetches": [(0.1 * j, 0.1 * j + 1.0) for j in range(1, i + 1)],
        })

    closing = [(1, "Open"), (2, "Closed")]
    inputs = [(1, "m", "m+NAP"), (2, "Q", "m3/s"), (3, "A", "aa"), (4, "B", "bb"), (5, "C", "cc")]
    results = [(1, "h", "m+NAP"), (2, "Tp", "s")]
    stations = {1: ("station1name", "station1type", "station1region"),
                2: ("station2name", "station2type", "station2region")}

    # One table, the same for every raw result: axis a holds a + 3 points (single) 0.1 k + a; the
    # value at (i1, .., i5) is 10 i1 + i2 + 0.1 i3 + 0.01 i4 + 0.001 i5, each step in single
    # precision in this order.
    axes = []
    for a in range(1, 6):
        axes.append([single(single(single(0.1) * k) + a) for k in range(1, a + 4)])

    def value(i1, i2, i3, i4, i5):
        v = single(float(10 * i1 + i2))
        v = single(v + single(single(0.1) * i3))
        v = single(v + single(single(0.01) * i4))
        v = single(v + single(single(0.001) * i5))
        return v

    # The raw results, the wind direction varying fastest: (result variable, closing situation,
    # location id, angle). Post-processing lists the distinct names, closing situations, locations
    # and angles in order of first appearance and places every result at those positions.
    raw = []
    for r in (1, 2):
        for c in (1, 2):
            for l in (1, 2):
                for w in (1, 2):
                    raw.append((r, c, 12345 + l, angles[w - 1]))
    names = unique(item[0] for item in raw)
    closing_found = unique(item[1] for item in raw)
    locations = unique(item[2] for item in raw)
    angle_list = unique(item[3] for item in raw)
    placed, available = set(), set()
    for r, c, location, angle in raw:
        b, a, j, k = (names.index(r) + 1, closing_found.index(c) + 1, locations.index(location) + 1,
                      angle_list.index(angle) + 1)
        placed.add((b, a, j, k))
        available.add((a, k))

    # Model factors (closing situation, location, result-variable id), m = c l; the others zero.
    def factor(c, l, rv):
        m = c * l
        return {1: (m / 20.0, m * 0.5), 2: (m / 20.0 + 0.05, m * 0.5 + 0.05),
                4: (m / 20.0 + 0.1, m * 0.5 + 0.1)}.get(rv, (0.0, 0.0))

    return {
        "project": "Project name", "areaNumber": "10a", "areaName": "Vuvari Rered",
        "sectionName": "DP120.0", "sectionDescription": "Dijkpaal 120.0", "scheme": 2,
        "mechanismName": "Overtopping",
        "variables": variables, "submechanisms": submechanisms,
        "profile": [(1.0, 2.0, 0.5), (11.0, 5.0, single(0.6)), (14.0, 7.0, single(0.7))],
        "foreland": [(-3.0, -2.0), (0.0, 0.0), (1.0, 2.0)],
        "wind": wind, "closing": closing, "inputs": inputs, "results": results, "stations": stations,
        "axes": axes, "value": value, "resultIds": [results[r - 1][0] for r in names],
        "closingIds": [c for c, _ in closing], "locations": locations, "angles": angle_list,
        "placed": placed, "available": available, "factor": factor,
    }


def unique(values):
    found = []
    for v in values:
        if v not in found:
            found.append(v)
    return found


# ---- The blocks of the report ---------------------------------------------------------------------

METHOD_NAMES = {1: "FORM", 3: "MC", 4: "DS", 5: "NI", 6: "IS", 11: "FORM+DSFI", 12: "DS+FORM",
                13: "MC+FI", 14: "IS+FI"}
DISTRIBUTION_NAMES = {-1: "Unknown", 0: "Deterministic", 1: "Uniform", 2: "Normal", 3: "Lognormal",
                      4: "Lognormal 2"}
SCHEME_NAMES = {1: "FBC", 2: "APT", 3: "NTI"}


def label(name, width):
    """A label of `width` characters: the name padded to width - 2, then ": "."""
    return name.ljust(width - 2) + ": "


def header(out, rec):
    out.rule("=")
    # The next two lines carry the running program's name and version; the comparison skips them.
    out.line("Executable name    : trialdeck")
    out.line("Executable version : 16.1.1.6923")
    out.line("Quellmark Project: " + A(rec["project"], 32))
    out.line("Area number: " + A(rec["areaNumber"], 32))
    out.line("Area name: " + A(rec["areaName"], 255))
    out.line("Date: 00-00-0000")  # the calculation time of a record that was never read
    out.line("Time: 00:00:00")
    out.line(label("Section Id", 20) + I(0, 5))
    out.line(label("Failure mechanism", 20) + A(rec["mechanismName"], 255))
    out.line(label("Layer", 20) + I(0, 5))
    out.line(label("Alternative", 20) + I(0, 5))
    out.line(label("Calculation scheme", 20) + A(SCHEME_NAMES[rec["scheme"]], 40))
    out.rule("=")
    out.line()


def numerical_control_data(out, rec):
    control = lambda name: label(name, 30)
    for name, method, _ in rec["submechanisms"]:
        out.line("Numerical control data")
        out.line("Submechanism " + A(name, 255))
        out.rule()
        out.line(control("Probabilistic method") + A(METHOD_NAMES[method], 40))
        form = [control("Form startmethod") + I(1, 5),
                control("Form max. nr. of iterations") + I(50, 5),
                control("Form relaxation factor") + F(0.0, 7, 3),
                control("Form Epsilon Beta") + F(0.0, 7, 3),
                control("Form Epsilon Hohb") + F(0.0, 7, 3),
                control("Form Epsilon Z") + F(0.0, 7, 3)]
        ds = [control("DS startmethod") + I(0, 5),
              control("DS iteration method") + I(0, 5),
              control("DS min. nr. of iterations") + I(0, 5),
              control("DS max. nr. of iterations") + I(0, 5),
              control("DS variation coefficient") + F(0.0, 7, 3)]
        ni = [control("NI min. value U") + F(0.0, 7, 3),
              control("NI max. value U") + F(0.0, 7, 3),
              control("NI nr. of intervals") + I(0, 5)]
        for text in {1: form, 4: ds, 5: ni, 11: form + ds, 12: form + ds}.get(method, []):
            out.line(text)
        out.close_block()


def section_data(out, rec):
    section = lambda name: label(name, 33)
    out.line("Section data")
    out.rule()
    out.line(section("Section Id") + I(0, 5).lstrip())
    out.line(section("Name") + A(rec["sectionName"], 255))
    out.line(section("Description") + A(rec["sectionDescription"], 255))
    for name in ("Ring coord. begin section [m]", "Ring coord. end section   [m]", "X coord. section [m] RD",
                 "Y coord. section [m] RD"):
        out.line(section(name) + F(0.0, 7, 0))
    out.line(section("Reference to HD station 1") + I(0, 7).lstrip())  # the stations' ids are not set
    out.line(section("Reference to HD station 2") + I(0, 7).lstrip())
    for name in ("Rel. pos. between 1 and 2", "Normal of section", "Length of mechanism in section"):
        out.line(section(name) + F(0.0, 7, 1))
    out.close_block()


def slope(x1, z1, x2, z2):
    return 99999.9 if abs(x2 - x1) <= 1e-6 else (z2 - z1) / (x2 - x1)


def calculation_profile(out, rec):
    out.line("Calculation profile")
    out.rule()
    for text in ("Toeheight dike                                       [m] : ",
                 "Crestheight dike                                     [m] : ",
                 "Height between outside crestline and crestheight     [m] : ",
                 "Slope upper part of dike                           [tan] : ",
                 "Slope lower part of dike                           [tan] : ",
                 "Height shoulder                                      [m] : ",
                 "Width shoulder                                       [m] : ",
                 "Roughness of slope upper part of dike                [m] : "):
        out.line(text + F(0.0, 7, 1))  # the builder derives no profile values
    out.column_titles("  x-coord  z-coord  x-coord  z-coord    Talud  Roughness",
                      "    begin    begin     end      end     slope    factor ",
                      "      [m]      [m]      [m]      [m]    [tan]      [-]  ")
    points = rec["profile"]
    for (x1, z1, _), (x2, z2, roughness) in zip(points, points[1:]):
        out.line("".join(F(v, 9, 2) for v in (x1, z1, x2, z2, slope(x1, z1, x2, z2), roughness)))
    out.close_block()


def foreland(out, rec):
    out.line("Foreland")
    out.column_titles("  x-coord  z-coord  x-coord  z-coord    Talud  ",
                      "    begin    begin     end      end     slope  ",
                      "      [m]      [m]      [m]      [m]    [tan]  ")
    points = rec["foreland"]
    for (x1, z1), (x2, z2) in zip(points, points[1:]):
        out.line("".join(F(v, 9, 2) for v in (x1, z1, x2, z2, slope(x1, z1, x2, z2))))
    out.close_block()


def strength_variables_once(rec):
    """Every strength variable at its first link, in the order of the submechanisms and links."""
    seen = []
    for _, _, links in rec["submechanisms"]:
        for vid in links:
            if vid != 0 and vid not in seen:
                seen.append(vid)
    return [rec["variables"][vid] for vid in seen]


def strength_correlations(out, rec):
    out.line("Stochastic strength variables")
    out.column_titles("Id  Stochastic variable                                    Rho_x     Rho_t     Rho_w",
                      " " * 60 + "[-]       [-]        [-] ")
    for v in strength_variables_once(rec):
        out.line(I(v["id"], 3) + " " + A(v["name"], 255, 50) + F(v["rhoX"], 10, 3) + F(v["rhoT"], 10, 3)
                 + F(v["rhoW"], 10, 3))
    out.close_block()


def shown_columns(distribution, deviation):
    """Whether parameter 2, parameter 3 and the variation coefficient are shown."""
    if distribution == 0:
        return False, False, False
    if distribution == 4:
        return deviation == 1, True, deviation == 0
    if distribution == 18:
        return True, False, False
    return deviation == 1, False, deviation == 0


def strength_variables(out, rec):
    out.line("Stochastic strength variables")
    out.column_titles("Id  Stochastic variables          Distribution   Det. val.  Parameter   Parameter   Parameter   "
                      "Variation    Correlation",
                      "                                      Type      or Param. 1     2           3           4      "
                      "Coefficient      Length",
                      " " * 98 + "[-]             [m]")
    blank = " " * 12
    stochastic = [v for v in strength_variables_once(rec) if v["stochastic"]]
    for v in stochastic:
        show2, show3, show_variation = shown_columns(v["distribution"], v["deviation"])
        first = v["deterministic"] if v["distribution"] == 0 else v["p1"]
        out.line(I(v["id"], 3) + " " + A(v["name"], 255, 30) + A(DISTRIBUTION_NAMES[v["distribution"]], 40, 14)
                 + G(first, 12, 4) + (G(v["p2"], 12, 4) if show2 else blank)
                 + (G(v["p3"], 12, 4) if show3 else blank) + blank
                 + (G(v["variation"], 12, 4) if show_variation else blank)
                 + (blank if v["rhoX"] == 1.0 else F(v["length"], 12, 0)))
    if not stochastic:
        out.line("No stochastic variables")
    out.rule()
    out.line("Deterministic variables")
    out.column_titles("Id  Deterministic variable                   Value")
    deterministic = [v for v in strength_variables_once(rec) if not v["stochastic"]]
    for v in deterministic:
        out.line(I(v["id"], 3) + " " + A(v["name"], 255, 36) + G(v["deterministic"], 14, 6))
    if not deterministic:
        out.line("No deterministic variables")
    out.close_block()


def load_variables(out, rec):
    # The builder gives the project no load variables: the titles and the closing rules only.
    out.line("Load stochastic variables")
    out.column_titles("Id  Load stochastic variable")
    out.rule(length=SHORT_RULE_LENGTH)
    out.rule(length=SHORT_RULE_LENGTH)
    out.line()


def fetch_and_swell(out, rec):
    out.line("Fetch and swell")
    out.rule()
    out.line("Swell height   [m] : " + F(0.0, 7, 1))
    out.line("Swell period   [s] : " + F(0.0, 7, 1))
    out.column_titles("Wind direction  Wave reduction   Fetch   Bottom  Fetch   Bottom  Fetch   Bottom  Fetch   "
                      "Bottom  Fetch   Bottom",
                      "                   factor       length          length          length          length    "
                      "      length",
                      "      [gr]            [-]          [m]     [m]     [m]     [m]     [m]     [m]     [m]     "
                      "[m]     [m]     [m]")
    any_fetch = False
    for wind in rec["wind"]:
        pairs = wind["fetches"]
        if not pairs:
            continue
        any_fetch = True
        head = (F(wind["angle"], 10, 1) + " " * 5 + F(wind["reduction"], 10, 2)).ljust(30)
        for start in range(0, len(pairs), 5):
            out.line((head if start == 0 else " " * 30)
                     + "".join(F(length, 8, 2) + F(bottom, 8, 2) for length, bottom in pairs[start:start + 5]))
    if not any_fetch:
        out.line("No fetches")
    out.close_block()


def wave_setup_height(out, rec):
    out.line("Wave setup height")
    out.column_titles("Wind direction       Setup height", "      [gr]                 [m]   ")
    for wind in rec["wind"]:
        out.line(F(wind["angle"], 10, 1) + " " * 10 + F(wind["setup"], 10, 2))
    out.close_block()


def grids(out, rec, angle):
    """The grids of one result table: axis 1 the columns, axis 2 the rows, one grid for every point
    of axes 3, 4 and 5 (axis 5 fastest)."""
    axes, value = rec["axes"], rec["value"]
    name = {vid: n for vid, n, _ in rec["inputs"]}
    unit = {vid: u for vid, _, u in rec["inputs"]}
    for i3 in range(1, len(axes[2]) + 1):
        for i4 in range(1, len(axes[3]) + 1):
            for i5 in range(1, len(axes[4]) + 1):
                out.rule()
                selection = "R = " + F(angle, 10, 3) if len(rec["angles"]) > 1 else ""
                for axis, i in ((3, i3), (4, i4), (5, i5)):
                    if len(axes[axis - 1]) > 1:
                        selection += "  " + name[axis] + " = " + F(axes[axis - 1][i - 1], 10, 3) + " " + unit[axis]
                out.line(selection)
                out.line()
                out.line(name[2] + " " + unit[2])
                out.line("      ||      " + name[1] + " " + unit[1])
                out.line("      \\/   " + " ".join(F(x, 10, 3) for x in axes[0]))
                out.rule()
                for r, x2 in enumerate(axes[1], start=1):
                    out.line(" " + F(x2, 9, 3) + "".join(" " + F(value(c, r, i3, i4, i5), 10, 3)
                                                        for c in range(1, len(axes[0]) + 1)))
                out.rule()


def hydraulic_data(out, rec):
    out.line("Hydraulic data")
    out.rule()
    result_names = {rid: (n, u) for rid, n, u in rec["results"]}
    for j, location in enumerate(rec["locations"], start=1):
        name, kind, region = rec["stations"][j]
        out.line("Region            :   " + region)
        out.line("Location")
        out.line("  HRD Location    :   " + I(location, 8).lstrip())
        out.line("  Name            :   " + name)
        out.line("  Location Type   :   " + kind)
        out.line("  Coordinate      :" + I(0, 9) + I(0, 9))
        out.line("Local water level correction :" + F(0.0, 5, 2) + " m")
        out.rule()
        for a, closing_id in enumerate(rec["closingIds"], start=1):
            for b, rv in enumerate(rec["resultIds"], start=1):
                out.line("Closing Situation : " + I(closing_id, 1) + " " + A(rec["closing"][a - 1][1], 32))
                out.line("Result variable   : " + result_names[rv][0] + " " + result_names[rv][1])
                out.rule()
                mean, deviation = rec["factor"](a, j, rv)
                out.line("Model factor for the uncertainties:")
                out.line("Mean              : " + F(mean, 5, 3))
                out.line("Standard deviation: " + F(deviation, 5, 3))
                out.line()
                out.rule()
                for k, angle in enumerate(rec["angles"], start=1):
                    # A result in its initial state has no axes and so no grid.
                    if (a, k) in rec["available"] and (b, a, j, k) in rec["placed"]:
                        grids(out, rec, angle)
                out.close_block()
    out.close_block()


def input_report():
    rec = build_record()
    out = Report()
    for block in (header, numerical_control_data, section_data, calculation_profile, foreland,
                  strength_correlations, strength_variables, load_variables, fetch_and_swell,
                  wave_setup_height, hydraulic_data):
        block(out, rec)
    return out.text()


def main(argv):
    if len(argv) != 2:
        sys.stderr.write("usage: makeInputReference.py <output file>\n")
        return 2
    with open(argv[1], "w", encoding="ascii", newline="\n") as f:
        f.write(input_report())
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
