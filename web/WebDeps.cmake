# Libraries of the browser build. SDL2 and its companions come from scripts/web-deps.sh, built
# for WebAssembly from Debian's sources; they are linked by path so that emscripten's own SDL
# (its SDL1 headers, its downloadable ports) is never picked up instead. The header-only
# libraries are Debian's, reached through a folder of links so that /usr/include, with the
# host's C library, never lands on the WebAssembly include path.

set(OVALITH_WEB_DEPS "" CACHE PATH "Prefix of the WebAssembly SDL2 libraries made by scripts/web-deps.sh")
if(NOT OVALITH_WEB_DEPS OR NOT EXISTS "${OVALITH_WEB_DEPS}/.complete")
  message(FATAL_ERROR "OVALITH_WEB_DEPS must name a finished scripts/web-deps.sh prefix; got '${OVALITH_WEB_DEPS}'")
endif()

# SDL2's own package file says where its headers are; only its headers and version are used.
set(SDL2_DIR "${OVALITH_WEB_DEPS}/lib/cmake/SDL2")
find_package(SDL2 REQUIRED CONFIG NO_DEFAULT_PATH PATHS "${SDL2_DIR}")
message(STATUS "Web build against SDL2 ${SDL2_VERSION} in ${OVALITH_WEB_DEPS}")

function(ovalith_web_library target)
  set(libraries "")
  foreach(name ${ARGN})
    set(file "${OVALITH_WEB_DEPS}/lib/lib${name}.a")
    if(NOT EXISTS "${file}")
      message(FATAL_ERROR "missing ${file}; run scripts/web-deps.sh")
    endif()
    list(APPEND libraries "${file}")
  endforeach()
  add_library(${target} INTERFACE IMPORTED)
  # Plain -I, not -isystem: it must be searched before emscripten's SDL1 headers.
  set_target_properties(${target} PROPERTIES SYSTEM OFF
    INTERFACE_INCLUDE_DIRECTORIES "${OVALITH_WEB_DEPS}/include/SDL2;${OVALITH_WEB_DEPS}/include"
    INTERFACE_LINK_LIBRARIES "${libraries}")
endfunction()

# The names the native build gets from pkg-config, so the rest of the build reads the same.
ovalith_web_library(PkgConfig::SDL2 SDL2)
ovalith_web_library(PkgConfig::SDL2_MIXER SDL2_mixer)
ovalith_web_library(PkgConfig::SDL2_TTF SDL2_ttf freetype)
ovalith_web_library(PkgConfig::SDL2_IMAGE SDL2_image)

set(OVALITH_WEB_HEADERS "${CMAKE_BINARY_DIR}/web-headers")
file(MAKE_DIRECTORY "${OVALITH_WEB_HEADERS}")
foreach(pair "glm:/usr/include/glm" "nlohmann:/usr/include/nlohmann" "CLI:/usr/include/CLI")
  string(REPLACE ":" ";" pair "${pair}")
  list(GET pair 0 name)
  list(GET pair 1 source)
  if(NOT EXISTS "${source}")
    message(FATAL_ERROR "missing ${source}; run scripts/setup.sh")
  endif()
  file(CREATE_LINK "${source}" "${OVALITH_WEB_HEADERS}/${name}" SYMBOLIC)
endforeach()
foreach(target glm::glm nlohmann_json::nlohmann_json CLI11::CLI11)
  add_library(${target} INTERFACE IMPORTED)
  set_target_properties(${target} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${OVALITH_WEB_HEADERS}")
endforeach()

# The project's warning flags are GCC's: clang does not know -Wshadow=local, and its libc++
# coroutines (std::experimental, see engine/Portability.h) warn that they are on their way out.
add_compile_options(-Wno-unknown-warning-option -Wno-deprecated-experimental-coroutine)
