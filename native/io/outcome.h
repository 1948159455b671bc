#pragma once
// What a piece of the library's work ended in: status 0, or one of the NATIVEIO_STATUS_ failure
// codes with the reason, which becomes the last-error text "<export>: <reason>".

#include <string>
#include <utility>

namespace nativeIo {

struct Outcome {
  int status = 0;      // 0, or a failure code of nativeIoLibrary.h
  std::string reason;  // why it failed; empty on success

  bool ok() const { return status == 0; }
};

inline Outcome success() { return {}; }
inline Outcome failure(int status, std::string reason) { return {status, std::move(reason)}; }

} // namespace nativeIo
