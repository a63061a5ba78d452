// Tells code built under AddressSanitizer apart, for the few places that
// must behave differently there (plain memory, larger memory budgets).
#pragma once

#if defined(__SANITIZE_ADDRESS__)
#define S3D_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define S3D_UNDER_ASAN 1
#endif
#endif
