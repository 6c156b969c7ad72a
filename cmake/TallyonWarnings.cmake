# Warnings are private to each target: call this on every target we own.
function(tallyon_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
  if(TALLYON_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()
