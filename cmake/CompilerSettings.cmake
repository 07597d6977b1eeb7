# Language level, warnings and sanitizers shared by every target of the
# project: each links them through vexmora_target_defaults.
add_library(vexmora_compile_options INTERFACE)
target_compile_features(vexmora_compile_options INTERFACE cxx_std_20)
target_compile_options(vexmora_compile_options INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wold-style-cast
  -Wcast-align -Woverloaded-virtual -Wnull-dereference -Wformat=2)
if(VEXMORA_WERROR)
  target_compile_options(vexmora_compile_options INTERFACE -Werror)
endif()

# The sanitizers of the checking builds, for compiling and linking alike.
add_library(vexmora_sanitizers INTERFACE)
if(VEXMORA_SANITIZE AND VEXMORA_TSAN)
  message(FATAL_ERROR "VEXMORA_TSAN and VEXMORA_SANITIZE cannot be combined")
elseif(VEXMORA_SANITIZE)
  set(VEXMORA_SANITIZER_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=undefined
      -fno-omit-frame-pointer)
elseif(VEXMORA_TSAN)
  set(VEXMORA_SANITIZER_FLAGS -fsanitize=thread -fno-omit-frame-pointer)
endif()
if(VEXMORA_SANITIZER_FLAGS)
  target_compile_options(vexmora_sanitizers INTERFACE ${VEXMORA_SANITIZER_FLAGS})
  target_link_options(vexmora_sanitizers INTERFACE ${VEXMORA_SANITIZER_FLAGS})
endif()

# Every project target links this to pick up the settings above.
function(vexmora_target_defaults target)
  set_target_properties(${target} PROPERTIES CXX_EXTENSIONS OFF)
  target_link_libraries(${target} PRIVATE vexmora_compile_options vexmora_sanitizers)
endfunction()
