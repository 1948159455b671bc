# Sourced by the benchmark scripts that compare builds (bench/sideBySide.sh, bench/againstPeer.sh):
# programFolder BUILD PROGRAM... prints the program folder of BUILD with the benchmark programs
# PROGRAM... in it. BUILD is
#   - a program folder, where the benchmark programs live beside the libraries they load
#     (build/bench/run/bin of a tree built with the bench preset): taken as it is;
#   - a source tree (a checkout of the project), or a commit of this repository, which is then
#     cloned into build/sideBySide/<commit> of this tree: the programs are built there with the
#     bench preset (JOBS=3 jobs unless given). A tree gets this tree's bench/standardStates.cpp,
#     and the matrix's entries for benchmarks and the program's target where it lacks them, so
#     that every build is measured by the same program.

programFolder() {
  local build="$1" root tree commit
  root="$(cd -P -- "$(dirname -- "$(realpath -- "${BASH_SOURCE[0]}")")/.." && pwd -P)"
  shift
  if [ -d "$build" ] && [ ! -f "$build/CMakePresets.json" ]; then
    (cd "$build" && pwd -P)
    return
  fi
  if [ -d "$build" ]; then
    tree="$(cd "$build" && pwd -P)"
  else
    commit="$(git -C "$root" rev-parse --verify --quiet "$build^{commit}")" ||
      { echo "programFolder: $build is neither a folder nor a commit" >&2; return 1; }
    tree="$root/build/sideBySide/${commit:0:12}"
    if [ ! -d "$tree/.git" ]; then
      git clone --quiet "$root" "$tree" && git -C "$tree" checkout --quiet "$commit" || return 1
    fi
  fi
  # The measuring program of this tree, and what it needs where the tree lacks it.
  if [ "$tree" != "$root" ]; then
    cp "$root/bench/standardStates.cpp" "$root/bench/costlyWork.h" "$tree/bench/"
    # The standard states' definitions, with the helper every z-function of the suites calls, which
    # older trees defined in each file.
    grep -q setUpMethodOnLimitState "$tree/verification/probabilistic/methodLimitStateTests.h" ||
      cp "$root/verification/probabilistic/methodLimitStateTests.h" "$root/verification/probabilistic/methodLimitStateTests.cpp" \
        "$tree/verification/probabilistic/"
    grep -q finishZEvaluation "$tree/verification/probabilistic/simpleZFunctions.h" ||
      cp "$root/verification/probabilistic/simpleZFunctions.h" "$root/verification/probabilistic/simpleZFunctions.cpp" \
        "$tree/verification/probabilistic/"
    grep -q 'add_executable(standardStates' "$tree/bench/CMakeLists.txt" ||
      sed -n '/^# One method on one standard limit state/,$p' "$root/bench/CMakeLists.txt" >> "$tree/bench/CMakeLists.txt"
  fi
  mkdir -p "$tree/build"
  (cd "$tree" && cmake --preset bench > "$tree/build/sideBySide.log" 2>&1 &&
    cmake --build --preset bench -j "${JOBS:-3}" --target "$@" >> "$tree/build/sideBySide.log" 2>&1) ||
    { echo "programFolder: building $* in $tree failed (see $tree/build/sideBySide.log)" >&2; return 1; }
  echo "$tree/build/bench/run/bin"
}
