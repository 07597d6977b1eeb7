# Warnings and sanitizers shared by every target of the project.
add_library(vexmora_compile_options INTERFACE)
target_compile_options(vexmora_compile_options INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wold-style-cast
  -Wcast-align -Woverloaded-virtual -Wnull-dereference -Wformat=2)
if(VEXMORA_WERROR)
  target_compile_options(vexmora_compile_options INTERFACE -Werror)
endif()

if(VEXMORA_SANITIZE)
  set(VEXMORA_SANITIZER_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=undefined
      -fno-omit-frame-pointer)
  add_compile_options(${VEXMORA_SANITIZER_FLAGS})
  add_link_options(${VEXMORA_SANITIZER_FLAGS})
endif()

if(VEXMORA_TSAN)
  if(VEXMORA_SANITIZE)
    message(FATAL_ERROR "VEXMORA_TSAN and VEXMORA_SANITIZE cannot be combined")
  endif()
  set(VEXMORA_TSAN_FLAGS -fsanitize=thread -fno-omit-frame-pointer)
  add_compile_options(${VEXMORA_TSAN_FLAGS})
  add_link_options(${VEXMORA_TSAN_FLAGS})
endif()

# Every project target links this to pick up the settings above.
function(vexmora_target_defaults target)
  target_link_libraries(${target} PRIVATE vexmora_compile_options)
endfunction()
