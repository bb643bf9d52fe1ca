# Finishes the page folder once the game is linked (cmake -P, from web/WebPage.cmake):
#   the music that comes after the first frame (music/), the web app manifest and its icons drawn
#   from the game's own icon, index.html with the sizes its loading line counts, the service
#   worker with the list of files it keeps and a version named after their contents, the
#   brotli and gzip copies the server hands to a browser that asks for them, scores.json with no
#   score service (where the site has not written its own), and the sizes,
#   printed and written to <folder>-sizes.txt beside it.
# Everything here depends only on the files' contents: two builds of one commit give the same.
foreach(var PAGE SOURCE ICON ASSETS COMPRESS RSVG GZIP)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "PageFiles.cmake: ${var} is not set")
  endif()
endforeach()

# What an earlier build left that this one would not make again.
file(GLOB stale "${PAGE}/*.br" "${PAGE}/*.gz" "${PAGE}/music/*.br" "${PAGE}/music/*.gz")
if(stale)
  file(REMOVE ${stale})
endif()
file(REMOVE_RECURSE "${PAGE}/music")

set(files ovalith.js ovalith.wasm ovalith.data)
foreach(file ${files})
  if(NOT EXISTS "${PAGE}/${file}")
    message(FATAL_ERROR "PageFiles.cmake: the link made no ${PAGE}/${file}")
  endif()
endforeach()

# emscripten's file packager names the data with a random UUID (for a preload cache the page
# does not use); it is named after the data's contents instead, so two builds give one script.
file(READ "${PAGE}/ovalith.js" script)
string(REGEX MATCHALL "\"package_uuid\":\"[0-9a-f-]+\"" uuids "${script}")
list(LENGTH uuids uuid_count)
if(NOT uuid_count EQUAL 1)
  message(FATAL_ERROR "PageFiles.cmake: expected one package_uuid in ovalith.js, found ${uuid_count}")
endif()
file(SHA256 "${PAGE}/ovalith.data" data_digest)
string(UUID data_uuid NAMESPACE 6ba7b811-9dad-11d1-80b4-00c04fd430c8 NAME "${data_digest}" TYPE SHA1)
string(TOLOWER "${data_uuid}" data_uuid)
string(REGEX REPLACE "\"package_uuid\":\"[0-9a-f-]+\"" "\"package_uuid\":\"${data_uuid}\"" script "${script}")
file(WRITE "${PAGE}/ovalith.js" "${script}")

# The late music.
set(music_json "")
foreach(file ${MUSIC})
  file(COPY "${ASSETS}/Sound/${file}" DESTINATION "${PAGE}/music")
  list(APPEND files "music/${file}")
  string(APPEND music_json "${comma}\"${file}\"")
  set(comma ",")
endforeach()

# The icons: the game's icon as it is, and a maskable one, whose shape the phone cuts (a circle,
# a rounded square): the icon at four fifths in the middle of its own background colour.
file(READ "${ICON}" icon)
string(REGEX REPLACE "<\\?xml[^>]*>" "" inner "${icon}")
string(REGEX REPLACE "<svg[^>]*>" "" inner "${inner}")
string(REPLACE "</svg>" "" inner "${inner}")
string(REGEX MATCH "fill=\"(#[0-9A-Fa-f]+)\"" _ "${icon}")
set(background "${CMAKE_MATCH_1}")
set(work "${PAGE}-")
file(WRITE "${work}icon-maskable.svg"
  "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"256\" height=\"256\" viewBox=\"0 0 256 256\">"
  "<rect width=\"256\" height=\"256\" fill=\"${background}\"/>"
  "<g transform=\"translate(25.6 25.6) scale(0.8)\">${inner}</g></svg>\n")
foreach(icon_job "icon-192.png:192:${ICON}" "icon-512.png:512:${ICON}" "icon-maskable-512.png:512:${work}icon-maskable.svg")
  string(REPLACE ":" ";" icon_job "${icon_job}")
  list(GET icon_job 0 name)
  list(GET icon_job 1 size)
  list(GET icon_job 2 from)
  execute_process(COMMAND "${RSVG}" -w ${size} -h ${size} -f png -o "${PAGE}/${name}" "${from}" RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "PageFiles.cmake: rsvg-convert could not draw ${name}")
  endif()
  list(APPEND files "${name}")
endforeach()
configure_file("${SOURCE}/manifest.webmanifest" "${PAGE}/manifest.webmanifest" @ONLY)
list(APPEND files manifest.webmanifest)

# scores.json names the site's score service; the site's own file, so the build writes one
# with none only where there is none yet (a rebuild leaves a site's alone). It is not one of
# the files the service worker keeps with the build, nor compressed (a stale copy would hide
# the site's change): the worker always asks the network for it.
if(NOT EXISTS "${PAGE}/scores.json")
  file(WRITE "${PAGE}/scores.json" "{\"scores_url\": \"\"}\n")
endif()

# index.html, with the sizes of the files its loading line counts.
set(sizes_json "")
set(comma "")
foreach(file ovalith.js ovalith.wasm ovalith.data)
  file(SIZE "${PAGE}/${file}" size)
  string(APPEND sizes_json "${comma}\"${file}\":${size}")
  set(comma ",")
endforeach()
set(PAGE_FILES "{\"sizes\":{${sizes_json}},\"music\":[${music_json}]}")
configure_file("${SOURCE}/index.html" "${PAGE}/index.html" @ONLY)
list(APPEND files index.html)

# The service worker: its cache's name changes with any of the files it keeps.
list(SORT files)
set(digests "")
set(FILE_LIST "")
set(comma "")
foreach(file ${files})
  file(SHA256 "${PAGE}/${file}" digest)
  string(APPEND digests "${file} ${digest}\n")
  string(APPEND FILE_LIST "${comma}\n  '${file}'")
  set(comma ",")
endforeach()
string(SHA256 version "${digests}")
string(SUBSTRING "${version}" 0 16 VERSION)
configure_file("${SOURCE}/sw.js" "${PAGE}/sw.js" @ONLY)
list(APPEND files sw.js)

# The precompressed copies (not of the pictures and the music, which are compressed already).
set(report "")
set(total 0)
set(total_br 0)
set(total_gz 0)
list(SORT files)
foreach(file ${files})
  file(SIZE "${PAGE}/${file}" size)
  set(br "-")
  set(gz "-")
  if(COMPRESS AND file MATCHES "\\.(js|wasm|data|html|webmanifest)$")
    execute_process(COMMAND "${BROTLI}" -q 11 -f -o "${PAGE}/${file}.br" "${PAGE}/${file}" RESULT_VARIABLE failed)
    if(failed)
      message(FATAL_ERROR "PageFiles.cmake: brotli failed on ${file}")
    endif()
    # -n: no name or time in the header.
    execute_process(COMMAND "${GZIP}" -9 -n -c "${PAGE}/${file}" OUTPUT_FILE "${PAGE}/${file}.gz" RESULT_VARIABLE failed)
    if(failed)
      message(FATAL_ERROR "PageFiles.cmake: gzip failed on ${file}")
    endif()
    file(SIZE "${PAGE}/${file}.br" br)
    file(SIZE "${PAGE}/${file}.gz" gz)
  endif()
  if(br STREQUAL "-")
    math(EXPR total_br "${total_br} + ${size}")
    math(EXPR total_gz "${total_gz} + ${size}")
  else()
    math(EXPR total_br "${total_br} + ${br}")
    math(EXPR total_gz "${total_gz} + ${gz}")
  endif()
  math(EXPR total "${total} + ${size}")
  string(APPEND report "${file} ${size} ${br} ${gz}\n")
endforeach()
string(APPEND report "all ${total} ${total_br} ${total_gz}\n")
file(WRITE "${work}sizes.txt" "${report}")
string(REPLACE "\n" "\n  " shown "${report}")
message(STATUS "The page's files (bytes; brotli, gzip bytes sent when the browser asks):\n  ${shown}")
