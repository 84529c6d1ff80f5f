# The browser build's site, in build-dir/site/: the page shell and its script (web/site/), the game
# (patrol.js, patrol.wasm) and its content and fonts (patrol.data, loaded into the page's file
# system before the game starts). Any static web server can serve the folder as it is.
set(PATROL_SITE ${CMAKE_BINARY_DIR}/site)
set_target_properties(patrol PROPERTIES SUFFIX ".js" RUNTIME_OUTPUT_DIRECTORY ${PATROL_SITE})
set(PATROL_FONT_DIR /usr/share/fonts/truetype/dejavu)
foreach(font DejaVuSans.ttf DejaVuSans-Bold.ttf)
  if(NOT EXISTS ${PATROL_FONT_DIR}/${font})
    message(FATAL_ERROR "${PATROL_FONT_DIR}/${font} is missing (install fonts-dejavu-core)")
  endif()
endforeach()
target_link_options(patrol PRIVATE
  -fexceptions
  -sALLOW_MEMORY_GROWTH=1
  -sINITIAL_MEMORY=64MB
  -sENVIRONMENT=web
  -sEXIT_RUNTIME=0
  -sFORCE_FILESYSTEM=1
  "SHELL:--pre-js ${CMAKE_SOURCE_DIR}/web/module/pre.js"
  -lidbfs.js
  "SHELL:--preload-file ${CMAKE_SOURCE_DIR}/content@/content"
  "SHELL:--preload-file ${PATROL_FONT_DIR}/DejaVuSans.ttf@${PATROL_FONT_DIR}/DejaVuSans.ttf"
  "SHELL:--preload-file ${PATROL_FONT_DIR}/DejaVuSans-Bold.ttf@${PATROL_FONT_DIR}/DejaVuSans-Bold.ttf"
  "SHELL:--exclude-file *.py")
set_property(TARGET patrol APPEND PROPERTY LINK_DEPENDS ${CMAKE_SOURCE_DIR}/web/module/pre.js)
# The page and its script are copied beside the game on every build.
file(GLOB PATROL_WEB_FILES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/web/site/*)
add_custom_target(patrol_site ALL
  COMMAND ${CMAKE_COMMAND} -E make_directory ${PATROL_SITE}
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${PATROL_WEB_FILES} ${PATROL_SITE}/
  DEPENDS ${PATROL_WEB_FILES})
