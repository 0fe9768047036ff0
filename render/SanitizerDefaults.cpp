// SPDX-License-Identifier: Apache-2.0
// The page renderer's defaults for AddressSanitizer, read only by a sanitizer build.
// Chromium inside Qt WebEngine (not built with the sanitizer) frees some of its own objects
// through a base class of another size; that report cannot be suppressed by library, and the
// renderer is nearly all browser, so its own build turns just that check off (as the
// asan-webengine test preset does for the window program's browser tests). ASAN_OPTIONS from
// the environment still override every other default.

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TARVOLK_RENDER_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define TARVOLK_RENDER_ASAN 1
#endif

#ifdef TARVOLK_RENDER_ASAN
extern "C" const char* __asan_default_options();
extern "C" const char* __asan_default_options() {
    return "new_delete_type_mismatch=0";
}
#endif
