#pragma once
// Text files that the library writes for a caller (a table dump, an integrity report): written
// whole under a temporary name in the target's folder, written through to the disk, and renamed
// into place, so that the file of that name is either the old one or the complete new one. The
// temporary file is a staging file (platform/stagingFiles.h): a later run removes it when the
// writer died.

#include "native/io/outcome.h"

#include <string>
#include <string_view>

namespace nativeIo {

// Writes `content` to `path` (named `name` in messages); a file that cannot be written is a bad
// argument.
Outcome writeWholeFile(const std::string& path, const std::string& name, std::string_view content);

} // namespace nativeIo
