# The page's game: web/WebMain.cpp in place of app/main.cpp, emitted as a script (.js) with its
# WebAssembly (.wasm) and the preloaded sounds and fonts (.data), beside our own web/index.html.
# emscripten's HTML output is not used.

set(OVALITH_WEB_ASSETS "${PROJECT_SOURCE_DIR}/build/assets" CACHE PATH
    "Sounds and fonts to preload: the assets folder of a native build")
foreach(file Fonts/DejaVuSans.ttf Fonts/DejaVuSans-Bold.ttf Sound/Tap_ingame.ogg Sound/Timer.wav deployment.json)
  if(NOT EXISTS "${OVALITH_WEB_ASSETS}/${file}")
    message(FATAL_ERROR "missing ${OVALITH_WEB_ASSETS}/${file}; build the native ovalith_assets target first")
  endif()
endforeach()

set(OVALITH_PAGE_DIR "${CMAKE_BINARY_DIR}/page")

add_executable(ovalith web/WebMain.cpp)
ovalith_target(ovalith)
target_link_libraries(ovalith PRIVATE ovalith_app)
set_target_properties(ovalith PROPERTIES SUFFIX ".js" RUNTIME_OUTPUT_DIRECTORY "${OVALITH_PAGE_DIR}")
# emscripten's JavaScript optimiser finds its node modules through NODE_PATH.
set_property(TARGET ovalith PROPERTY RULE_LAUNCH_LINK "${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs")
target_link_options(ovalith PRIVATE
  "SHELL:--preload-file ${OVALITH_WEB_ASSETS}@/assets"
  "SHELL:--pre-js ${PROJECT_SOURCE_DIR}/web/pre.js"
  -sALLOW_MEMORY_GROWTH=1
  -sFORCE_FILESYSTEM=1
  -lidbfs.js
  -sENVIRONMENT=web
  -sMAX_WEBGL_VERSION=2
  # SDL2's audio resumes the browser's audio context on the first tap, and calls back through dynCall.
  # (a file, since a '$' does not survive the trip through make)
  "-sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${PROJECT_SOURCE_DIR}/web/library-funcs.json"
  "-sEXPORTED_RUNTIME_METHODS=dynCall,ccall"
  # The state dump and the demo switch, for scripts on the page (the browser test).
  "-sEXPORTED_FUNCTIONS=_main,_ovalith_dump_state,_ovalith_set_autoplay,_ovalith_last_replay,_ovalith_verify_replay")
set_property(TARGET ovalith APPEND PROPERTY LINK_DEPENDS
             "${PROJECT_SOURCE_DIR}/web/pre.js" "${PROJECT_SOURCE_DIR}/web/library-funcs.json" "${OVALITH_WEB_ASSETS}/Fonts/DejaVuSans.ttf")

add_custom_command(OUTPUT "${OVALITH_PAGE_DIR}/index.html"
                   COMMAND ${CMAKE_COMMAND} -E copy "${PROJECT_SOURCE_DIR}/web/index.html" "${OVALITH_PAGE_DIR}/index.html"
                   DEPENDS "${PROJECT_SOURCE_DIR}/web/index.html"
                   COMMENT "Copying the page")
add_custom_target(ovalith_page ALL DEPENDS "${OVALITH_PAGE_DIR}/index.html")
add_dependencies(ovalith ovalith_page)
