# Warnings for our own targets; third-party headers (GTK, GoogleTest) are
# included as system headers and stay quiet.
function(zintar_target_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
  if(ZINTAR_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()
