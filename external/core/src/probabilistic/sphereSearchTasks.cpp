#include "probabilistic/sphereSearchTasks.h"

#include <cmath>
#include <cstdint>
#include <new>
#include <numbers>

#include "feedback/feedback.h"

namespace probabilistic {

namespace {

// The task list, built by initSphereSearch and emptied by deallocateTasks.
struct TaskList {
  // Direction t is column t: n reals, contiguous, so that getTasks copies one block.
  platform::Matrix<double> directions;
  int nTasks = 0;  // directions stored (0: empty); the count while counting
  int nSteps = 0;  // angles per subdivided dimension
};
TaskList tasks;

// The most reals the task list may hold. The list grows as nSteps^(n-1); beyond this size
// building it is treated as an allocation that fails, rather than exhausting the machine's memory
// (and overflowing the 4-byte task count) during the recursive count.
constexpr std::int64_t maxTaskReals = std::int64_t{1} << 27;

// The number of directions that the subdivision of w gives: nSteps for every non-zero w(k),
// k < n, and 1 for every zero one. -1 when it exceeds the storage limit.
std::int64_t expectedTaskCount(const platform::Array<double>& w, int n, int nSteps) {
  std::int64_t count = 1;
  for (int k = 1; k < n; ++k) {
    if (w(k) == 0.0) continue;
    if (nSteps < 1) return 0;
    count *= nSteps;
    if (count * n > maxTaskReals) return -1;
  }
  return count;
}

} // namespace

// Builds the task list: count the directions, allocate, then store them in the same order.
void initSphereSearch(const platform::Array<double>& w, int n, int nSteps, int& nTasks) {
  tasks.nSteps = nSteps;
  tasks.nTasks = 0;
  tasks.directions.assign(0, 0);

  // 1. Count. A list too large to hold fails like an allocation, before the recursion runs.
  const std::int64_t expected = expectedTaskCount(w, n, nSteps);
  if (expected < 0) {
    nTasks = 0;
    feedback::fatalErrorInt("Allocate error in initSphereSearch with size: ", n);
    return;
  }
  examineSurfaceForTasks(1, w, true);
  nTasks = tasks.nTasks;

  // 2. Allocate n reals per direction.
  try {
    tasks.directions.assign(n, nTasks);
  } catch (const std::bad_alloc&) {
    tasks.nTasks = 0;
    nTasks = 0;
    feedback::fatalErrorInt("Allocate error in initSphereSearch with size: ", n);
    return;
  }

  // 3. Store, recounting from 0.
  tasks.nTasks = 0;
  examineSurfaceForTasks(1, w, false);
}

// One level of the subdivision. At level k < n the direction is turned through the angles
// phi = 0, delta, ..., pi/2 (delta = (pi/2)/(nSteps-1)): components 1..k are multiplied by
// sin(phi), component k+1 by cos(phi), the others kept; a zero v(k) admits only phi = 0. At
// level n the direction is complete and is counted (and stored).
void examineSurfaceForTasks(int k, const platform::Array<double>& v, bool countOnly) {
  const int n = static_cast<int>(v.size());
  platform::Array<double> w;
  try {
    w.assign(n);
  } catch (const std::bad_alloc&) {
    feedback::fatalErrorInt("allocation failed in recursive routine examineSurfaceForTasks with size: ", n);
    return;
  }

  if (k < n) {
    int nAngles = 1;
    if (v(k) != 0.0) {
      if (tasks.nSteps < 1) return;
      nAngles = tasks.nSteps;
    }
    // nSteps = 1 would divide by zero; its single angle is 0.
    const double delta = tasks.nSteps > 1 ? (std::numbers::pi / 2.0) / (tasks.nSteps - 1) : 0.0;
    for (int a = 1; a <= nAngles; ++a) {
      const double phi = (a - 1) * delta;
      const double s = std::sin(phi);
      for (int j = 1; j <= k; ++j) w(j) = v(j) * s;
      w(k + 1) = std::cos(phi) * v(k + 1);
      for (int j = k + 2; j <= n; ++j) w(j) = v(j);
      examineSurfaceForTasks(k + 1, w, countOnly);
    }
    return;
  }

  tasks.nTasks = tasks.nTasks + 1;
  if (countOnly) return;
  // Storing beyond what initSphereSearch allocated is outside the contract; it is not done.
  if (tasks.nTasks > tasks.directions.columns() || n != tasks.directions.rows()) return;
  double* direction = tasks.directions.column(tasks.nTasks);
  for (int j = 1; j <= n; ++j) direction[j - 1] = v(j);
}

void getTasks(int t, int n, double radius, double* out) {
  if (t < 1 || t > tasks.nTasks) {
    feedback::fatalErrorInt("Index error in getTasks with i=", t);
    return;
  }
  const double* direction = tasks.directions.column(t);
  const int m = n < tasks.directions.rows() ? n : static_cast<int>(tasks.directions.rows());
  for (int j = 0; j < m; ++j) out[j] = direction[j] * radius;
}

void getTasks(int t, int n, double radius, platform::Array<double>& out) {
  getTasks(t, n, radius, out.data());
}

void deallocateTasks() {
  tasks.nTasks = 0;
  tasks.directions.assign(0, 0);
}

} // namespace probabilistic
