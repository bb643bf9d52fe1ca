# The page's game: web/WebMain.cpp in place of app/main.cpp, emitted as a script (.js) with its
# WebAssembly (.wasm) and the preloaded sounds and fonts (.data), beside our own web/index.html,
# the web app manifest, the service worker and the precompressed copies (web/PageFiles.cmake).
# emscripten's HTML output is not used.

set(OVALITH_WEB_ASSETS "${PROJECT_SOURCE_DIR}/build/assets" CACHE PATH
    "Sounds and fonts to preload: the assets folder of a native build")
foreach(file Fonts/DejaVuSans.ttf Fonts/DejaVuSans-Bold.ttf Sound/Tap_ingame.ogg Sound/Timer.wav deployment.json)
  if(NOT EXISTS "${OVALITH_WEB_ASSETS}/${file}")
    message(FATAL_ERROR "missing ${OVALITH_WEB_ASSETS}/${file}; build the native ovalith_assets target first")
  endif()
endforeach()

# The same commit gives the same page files wherever it is built: the folders of the sources,
# of this build and of the WebAssembly libraries never reach the files (the sizes the build
# prints are quoted in the README).
add_compile_options("-ffile-prefix-map=${PROJECT_SOURCE_DIR}=/ovalith"
                    "-ffile-prefix-map=${CMAKE_BINARY_DIR}=/ovalith-build"
                    "-ffile-prefix-map=${OVALITH_WEB_DEPS}=/ovalith-web-deps")

find_program(OVALITH_RSVG rsvg-convert REQUIRED DOC "Draws the page's icons (Debian's librsvg2-bin)")
find_program(OVALITH_BROTLI brotli REQUIRED DOC "Precompresses the page's files (Debian's brotli)")
find_program(OVALITH_GZIP gzip REQUIRED)

# The two music clips (1.5 MB of the 1.9 MB of sounds and fonts) come after the first frame.
set(OVALITH_WEB_MUSIC Vorla_ingame_music.ogg Vorla_menu_music.ogg)

# One page: TARGET's files in FOLDER. PRELOAD_ALL: the page as it first was, to measure against
# (the music preloaded with the rest, nothing precompressed).
function(ovalith_web_page target folder preload_all)
  add_executable(${target} web/WebMain.cpp web/LateMusic.cpp web/FetchTransport.cpp)
  ovalith_target(${target})
  target_link_libraries(${target} PRIVATE ovalith_app)
  set_target_properties(${target} PROPERTIES OUTPUT_NAME ovalith SUFFIX ".js" RUNTIME_OUTPUT_DIRECTORY "${folder}")
  # emscripten's JavaScript optimiser finds its node modules through NODE_PATH.
  set_property(TARGET ${target} PROPERTY RULE_LAUNCH_LINK "${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs")
  target_link_options(${target} PRIVATE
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
    # The state dump and the demo switch, for scripts on the page (the browser test); the
    # answers of the page's fetch and the typing of its text field, handed back to the game;
    # the transport's own check, for the browser test.
    "-sEXPORTED_FUNCTIONS=_main,_ovalith_dump_state,_ovalith_set_autoplay,_ovalith_last_replay,_ovalith_verify_replay,_ovalith_fetch_buffer,_ovalith_fetch_done,_ovalith_page_typed,_ovalith_test_want_text,_ovalith_test_typing,_ovalith_test_fetch,_ovalith_test_fetch_answers,_ovalith_test_fetch_finish")
  if(preload_all)
    set(music "")
    set(compress OFF)
  else()
    target_compile_definitions(${target} PRIVATE OVALITH_WEB_LATE_MUSIC)
    foreach(file ${OVALITH_WEB_MUSIC})
      target_link_options(${target} PRIVATE "SHELL:--exclude-file */Sound/${file}")
    endforeach()
    set(music "${OVALITH_WEB_MUSIC}")
    set(compress ON)
  endif()
  # The rest of the page once the game is linked.
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} "-DPAGE=${folder}" "-DSOURCE=${PROJECT_SOURCE_DIR}/web"
            "-DICON=${PROJECT_SOURCE_DIR}/dist/com.ovalith.Ovalith.svg" "-DASSETS=${OVALITH_WEB_ASSETS}"
            "-DMUSIC=${music}" "-DCOMPRESS=${compress}" "-DRSVG=${OVALITH_RSVG}"
            "-DBROTLI=${OVALITH_BROTLI}" "-DGZIP=${OVALITH_GZIP}"
            -P "${PROJECT_SOURCE_DIR}/web/PageFiles.cmake"
    VERBATIM)
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS
               "${PROJECT_SOURCE_DIR}/web/pre.js" "${PROJECT_SOURCE_DIR}/web/library-funcs.json"
               "${OVALITH_WEB_ASSETS}/Fonts/DejaVuSans.ttf" "${PROJECT_SOURCE_DIR}/web/index.html"
               "${PROJECT_SOURCE_DIR}/web/sw.js" "${PROJECT_SOURCE_DIR}/web/manifest.webmanifest"
               "${PROJECT_SOURCE_DIR}/web/PageFiles.cmake")
endfunction()

option(OVALITH_WEB_PRELOAD_ALL "Build the page as it first was: the music preloaded, nothing precompressed" OFF)
ovalith_web_page(ovalith "${CMAKE_BINARY_DIR}/page" ${OVALITH_WEB_PRELOAD_ALL})
# Today's page beside it, for the browser test's timing script (built on demand).
ovalith_web_page(ovalith_today "${CMAKE_BINARY_DIR}/page-today" ON)
set_target_properties(ovalith_today PROPERTIES EXCLUDE_FROM_ALL ON)
