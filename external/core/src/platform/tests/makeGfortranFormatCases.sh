#!/bin/sh
# Regenerates gfortranFormatCases.txt, the expected texts of the formatted-output unit tests,
# by compiling and running gfortranFormatCases.f90 with the installed gfortran.
# Needs gfortran, which no setup script installs (apt-get install gfortran); it is run by hand
# only, when the cases change. Run from any folder: sh makeGfortranFormatCases.sh
set -e
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
gfortran -o "$work/cases" "$here/gfortranFormatCases.f90"
{
    echo "# Expected fields of the formatted-output tests, written by the gfortran run time"
    echo "# ($(gfortran --version | head -n 1)) from gfortranFormatCases.f90 by"
    echo "# makeGfortranFormatCases.sh. Do not edit: change the generator and run it again."
    echo "# kind descriptor value [field]"
    "$work/cases"
} > "$here/gfortranFormatCases.txt"
