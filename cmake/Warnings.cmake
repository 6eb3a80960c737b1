# SPDX-License-Identifier: MIT
# Warning-free with -Wall -Wextra is the rule for every target of ours.
function(diskwright_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Werror=return-type)
endfunction()
