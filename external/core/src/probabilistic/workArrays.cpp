/*
 * Reports failed work-array allocations as fatal errors, and sizes groups of vectors through that
 * path.
 */
#include "probabilistic/workArrays.h"

#include "feedback/feedback.h"

namespace probabilistic {

void reportArrayAllocationFailure(long size) {
  feedback::fatalErrorInt("Allocation of an array failed - size: ", static_cast<int>(size));
}

void reportMatrixAllocationFailure() { feedback::fatalErrorTxt("Allocation of a two dimensional matrix failed "); }

bool allocateWorkVectors(int n, std::initializer_list<platform::Array<double>*> vectors) {
  return allocateArrays(n, [&] {
    // Vectors are sized in list order, so after a failure the earlier ones already hold n zeros.
    for (platform::Array<double>* v : vectors) v->assign(n, 0.0);
  });
}

} // namespace probabilistic
