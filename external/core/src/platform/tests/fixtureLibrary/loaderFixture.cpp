// A tiny library for the loader's tests: one plain export and one whose name begins with an
// underscore, defined through an asm label as the stand-ins of the outside libraries do.
extern "C" {
__attribute__((visibility("default"))) int fixtureAnswer() { return 42; }
__attribute__((visibility("default"))) int fixtureUnderscored(int x) __asm__("_FixtureUnderscored");
int fixtureUnderscored(int x) { return x + 1; }
}
