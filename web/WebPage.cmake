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

# Today's page as it was first built: the music inside the preloaded data, and nothing
# precompressed. Only for measuring how much faster the page now starts (the browser test's
# timing script builds one of each).
option(OVALITH_WEB_PRELOAD_ALL "Preload the music with the rest and precompress nothing" OFF)

# The same commit gives the same page files wherever it is built: the folders of the sources,
# of this build and of the WebAssembly libraries never reach the files (their sizes printed
# by the build are quoted in the README).
add_compile_options("-ffile-prefix-map=${PROJECT_SOURCE_DIR}=/ovalith"
                    "-ffile-prefix-map=${CMAKE_BINARY_DIR}=/ovalith-build"
                    "-ffile-prefix-map=${OVALITH_WEB_DEPS}=/ovalith-web-deps")

add_executable(ovalith web/WebMain.cpp web/LateMusic.cpp)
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
# The two music clips (1.5 MB of the 1.9) come after the first frame, on their own.
set(OVALITH_WEB_MUSIC Vorla_ingame_music.ogg Vorla_menu_music.ogg)
if(NOT OVALITH_WEB_PRELOAD_ALL)
  target_compile_definitions(ovalith PRIVATE OVALITH_WEB_LATE_MUSIC)
  foreach(file ${OVALITH_WEB_MUSIC})
    target_link_options(ovalith PRIVATE "SHELL:--exclude-file */Sound/${file}")
  endforeach()
endif()
set_property(TARGET ovalith APPEND PROPERTY LINK_DEPENDS
             "${PROJECT_SOURCE_DIR}/web/pre.js" "${PROJECT_SOURCE_DIR}/web/library-funcs.json" "${OVALITH_WEB_ASSETS}/Fonts/DejaVuSans.ttf")

# The rest of the page once the game is linked: index.html, the web app manifest and its icons
# (from the game's own icon), the late music, the service worker that keeps it all offline, the
# precompressed copies, and the sizes, printed.
find_program(OVALITH_RSVG rsvg-convert REQUIRED DOC "Draws the page's icons (Debian's librsvg2-bin)")
find_program(OVALITH_BROTLI brotli DOC "Precompresses the page's files (Debian's brotli)")
find_program(OVALITH_GZIP gzip REQUIRED)
if(NOT OVALITH_WEB_PRELOAD_ALL AND NOT OVALITH_BROTLI)
  message(FATAL_ERROR "no brotli to precompress the page with; run scripts/setup.sh")
endif()
if(OVALITH_WEB_PRELOAD_ALL)
  set(page_music "")
  set(page_compress OFF)
else()
  set(page_music "${OVALITH_WEB_MUSIC}")
  set(page_compress ON)
endif()
add_custom_command(TARGET ovalith POST_BUILD
  COMMAND ${CMAKE_COMMAND} "-DPAGE=${OVALITH_PAGE_DIR}" "-DSOURCE=${PROJECT_SOURCE_DIR}/web"
          "-DICON=${PROJECT_SOURCE_DIR}/dist/com.ovalith.Ovalith.svg" "-DASSETS=${OVALITH_WEB_ASSETS}"
          "-DMUSIC=${page_music}" "-DCOMPRESS=${page_compress}" "-DRSVG=${OVALITH_RSVG}"
          "-DBROTLI=${OVALITH_BROTLI}" "-DGZIP=${OVALITH_GZIP}"
          -P "${PROJECT_SOURCE_DIR}/web/PageFiles.cmake"
  VERBATIM)
set_property(TARGET ovalith APPEND PROPERTY LINK_DEPENDS
             "${PROJECT_SOURCE_DIR}/web/index.html" "${PROJECT_SOURCE_DIR}/web/sw.js"
             "${PROJECT_SOURCE_DIR}/web/PageFiles.cmake")
