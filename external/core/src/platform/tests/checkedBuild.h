#pragma once
// The kind of build a test runs in, for the few tests whose size is their point: the optimised
// build runs them whole; a build that checks its code as it runs (under the address, undefined-
// behaviour or thread sanitizer) or is not optimised (a debug build, without NDEBUG) runs them many
// times slower, and cuts them. scripts/test-all.sh runs them whole in the optimised tree.

namespace unitTesting {

// GCC says it builds with a sanitizer by a macro, clang by a feature.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool underAddressSanitizer = true;
#elif defined(__has_feature)
inline constexpr bool underAddressSanitizer = __has_feature(address_sanitizer);
#else
inline constexpr bool underAddressSanitizer = false;
#endif

#if defined(__SANITIZE_THREAD__)
inline constexpr bool underThreadSanitizer = true;
#elif defined(__has_feature)
inline constexpr bool underThreadSanitizer = __has_feature(thread_sanitizer);
#else
inline constexpr bool underThreadSanitizer = false;
#endif

#if defined(NDEBUG)
inline constexpr bool debugBuild = false;
#else
inline constexpr bool debugBuild = true;
#endif

// A build whose tests run many times slower than the optimised build's.
inline constexpr bool checkedBuild = underAddressSanitizer || underThreadSanitizer || debugBuild;

} // namespace unitTesting
