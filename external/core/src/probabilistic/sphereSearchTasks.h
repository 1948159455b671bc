#pragma once
// The task list of the sphere search: the fixed family of search directions that the FORM
// start-point search walks outward along. The list is built from one start direction w by a
// recursive subdivision of angles and lives from initSphereSearch to deallocateTasks; between
// two searches it is empty. One list per process: the sphere search builds it on the calling
// thread, the threads of its parallel loop only read it (getTasks).

#include "platform/indexedArray.h"

namespace probabilistic {

// Builds the task list from w(1..n) with nSteps angles per subdivided dimension (nSteps >= 2)
// and returns its size in nTasks. A list that cannot be allocated is the fatal error
// "Allocate error in initSphereSearch with size: " with n; the list then stays empty.
void initSphereSearch(const platform::Array<double>& w, int n, int nSteps, int& nTasks);

// One level k of the subdivision of v(1..n): with countOnly true it only counts the directions
// below this level, with false it also stores them (in the same order).
void examineSurfaceForTasks(int k, const platform::Array<double>& v, bool countOnly);

// out(j) := element j of direction t, times radius, j = 1..n. A task number outside 1..nTasks is
// the fatal error "Index error in getTasks with i=" with t, and out is left unchanged.
// `out` points to at least n reals; safe to call from several threads at once.
void getTasks(int t, int n, double radius, double* out);
void getTasks(int t, int n, double radius, platform::Array<double>& out);

// Empties the task list (nTasks := 0).
void deallocateTasks();

} // namespace probabilistic
