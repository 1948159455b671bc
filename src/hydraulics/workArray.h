#pragma once
// Work arrays of the local-wave routines, which run in every limit-state evaluation with a
// foreland: n values on the stack up to `stackCapacity`, so that an evaluation allocates nothing
// for the forelands met in practice, and on the heap beyond. The heap is asked without throwing:
// a caller checks allocated() and reports a failure as the kernel reports errors.

#include <array>
#include <cstddef>
#include <memory>
#include <new>
#include <span>

namespace hydraulics {

template <class T, std::size_t stackCapacity>
class workArray {
public:
  explicit workArray(std::size_t n) : n_(n) {
    if (n > stackCapacity) heap_.reset(new (std::nothrow) T[n]);
  }
  workArray(const workArray&) = delete;
  workArray& operator=(const workArray&) = delete;

  bool allocated() const { return n_ <= stackCapacity || heap_ != nullptr; }
  std::size_t size() const { return n_; }
  T* data() { return heap_ ? heap_.get() : stack_.data(); }
  T& operator[](std::size_t i) { return data()[i]; }
  std::span<T> span() { return {data(), n_}; }

private:
  std::size_t n_;
  std::array<T, stackCapacity> stack_;
  std::unique_ptr<T[]> heap_;
};

} // namespace hydraulics
