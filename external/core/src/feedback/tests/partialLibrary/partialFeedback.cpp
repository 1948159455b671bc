// A logging library that lacks most exports: it offers only PrintMessage, which leaves the file
// "partialLibraryCalled.txt" in the working folder, so that a test can see that a binding routine
// needing a missing export calls nothing at all.

#include <cstdint>
#include <cstdio>

extern "C" __attribute__((visibility("default"))) void PrintMessage(const char*, std::int32_t) {
  if (std::FILE* marker = std::fopen("partialLibraryCalled.txt", "w")) std::fclose(marker);
}
