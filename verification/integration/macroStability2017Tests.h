#pragma once
// Macro stability 2017: test project 116, mechanism 102; then the two preparatory-call tests of
// macro stability on test project 205.
//
// A preparatory-call test checks the preparatory computation of macro stability on its own, without
// a whole calculation:
//   1-2. the native input/output library opens the databases of the project created last
//        (_InitConnections, given the shared names: 999-I without their trailing blanks, 999-II as
//        texts of 255 characters); a status other than 0 is the failed assertion "init database
//        connections", and the test ends;
//   3-5. a record of its own becomes the record of the running calculation: two preparatory water
//        levels (3 and 4), the test's preparatory stochasts, the preparatory submechanism 999 (the
//        fixed test formula z = h - x1 + x2 + 0.1 x3 + 0.1 x4 - x5), one default submechanism (its
//        method is the computation's), the project database, and the macro-stability library
//        "macroStability.Native.dll" with its _Initialize as the preparatory plug-in, given the
//        section data file of the reference project (a creation in the record that fails is the
//        failed assertion "memory allocation error", and the test ends);
//   6.   the preparatory computation for section 35, mechanism 102, layer 1, alternative 1;
//   then the alphas per water level are compared with fixed values (999-I: all three, margin 1e-5;
//   999-II: the count of alphas per water level, and the alpha of variable 40, margin 1e-12).
// The expected alphas hold for the reference macro-stability library, whose stochasts the
// computation takes in place of the test's own; the stand-in of this project gives other ones.
//
// A library or export that cannot be found is one failed assertion naming it, and nothing is
// called. When the test ends, the reference to the running calculation is cleared before the
// test's record is released, so that nothing refers to a released record.

namespace suites_integration {

// Registration routine of the mechanism suite (mechanismProjectTests.h).
void allMacroStability2017Tests();

void testPreparatoryCall999I();
void testPreparatoryCall999II();

} // namespace suites_integration
