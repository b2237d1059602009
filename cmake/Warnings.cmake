function(linkhora_warnings target)
  # -Wrestrict misfires on std::string concatenation at -O2 in GCC 12 (bug 105329).
  target_compile_options(${target} PRIVATE -Wall -Wextra -Werror -Wno-unused-parameter -Wno-restrict)
endfunction()
