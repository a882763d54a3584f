# AddressSanitizer and UndefinedBehaviorSanitizer for every target of the
# tree, including the tests, so that leaks and out-of-bounds accesses in the
# store are caught by the ordinary test run.
if(ZINTAR_SANITIZE)
  set(ZINTAR_SANITIZER_FLAGS
      -fsanitize=address,undefined -fno-sanitize-recover=all
      -fno-omit-frame-pointer)
  add_compile_options(${ZINTAR_SANITIZER_FLAGS})
  add_link_options(${ZINTAR_SANITIZER_FLAGS})
endif()

# ThreadSanitizer, for a review of the batches' worker threads; a tree of
# its own, run by hand (not by scripts/test), as it cannot be combined with
# AddressSanitizer. The tests run with the suppressions of
# tests/tsan.supp, which name the toolkit's own threads, never ours.
if(ZINTAR_TSAN)
  if(ZINTAR_SANITIZE)
    message(FATAL_ERROR "ZINTAR_TSAN and ZINTAR_SANITIZE cannot be combined: use two trees")
  endif()
  set(ZINTAR_TSAN_FLAGS -fsanitize=thread -fno-omit-frame-pointer)
  add_compile_options(${ZINTAR_TSAN_FLAGS})
  add_link_options(${ZINTAR_TSAN_FLAGS})
endif()

# Coverage feedback for the fuzz targets: every target of the tree is
# instrumented, and only the fuzzers link libFuzzer's driver.
if(ZINTAR_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()
