// Whether the test runs under the address sanitizer, whose allocator and
// reserved address space some tests must take into account, or under the
// thread sanitizer, whose allocator ends the process where the program's
// own allocation would fail.
#ifndef ZINTAR_TESTS_SUPPORT_SANITIZERS_H_
#define ZINTAR_TESTS_SUPPORT_SANITIZERS_H_

#if defined(__SANITIZE_ADDRESS__)
#define ZINTAR_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZINTAR_ADDRESS_SANITIZER 1
#endif
#endif

#if defined(__SANITIZE_THREAD__)
#define ZINTAR_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define ZINTAR_THREAD_SANITIZER 1
#endif
#endif

#endif  // ZINTAR_TESTS_SUPPORT_SANITIZERS_H_
