#pragma once
// The work data of the probabilistic routines, allocated at the start of a call. A failed
// allocation is a fatal error with the routine's own text, never an exception that ends
// the program outside the fatal-error path; when the fatal error returns (the expected-fatal-error
// mode) the routine returns at once with the result it documents for that case.

#include <initializer_list>
#include <new>

#include "platform/indexedArray.h"

namespace probabilistic {

// "Allocation of an array failed - size: " followed by size, as a fatal error.
void reportArrayAllocationFailure(long size);
// "Allocation of a two dimensional matrix failed " as a fatal error (also for three dimensions).
void reportMatrixAllocationFailure();

// Runs allocate(), which sizes one or more arrays; a failed allocation is the array fatal error
// with `size`, and the result is false.
template <class Allocate>
bool allocateArrays(long size, Allocate allocate) {
  try {
    allocate();
  } catch (const std::bad_alloc&) {
    reportArrayAllocationFailure(size);
    return false;
  }
  return true;
}

// The same for two- and three-dimensional arrays, with the matrix fatal error.
template <class Allocate>
bool allocateMatrices(Allocate allocate) {
  try {
    allocate();
  } catch (const std::bad_alloc&) {
    reportMatrixAllocationFailure();
    return false;
  }
  return true;
}

// Gives every work vector n zeros; false after the array fatal error with n.
bool allocateWorkVectors(int n, std::initializer_list<platform::Array<double>*> vectors);

} // namespace probabilistic
