# The browser build's site, in build-dir/site/: the page shell and its script (web/site/), the game
# (patrol.js, patrol.wasm) and its content and fonts (patrol.data, loaded into the page's file
# system before the game starts). Any static web server can serve the folder as it is.
set(PATROL_SITE ${CMAKE_BINARY_DIR}/site)
set_target_properties(patrol PROPERTIES SUFFIX ".js" RUNTIME_OUTPUT_DIRECTORY ${PATROL_SITE})
# The fonts: DejaVu cut down to the characters the game draws (tools/fonts/FontSubset.cmake), in
# the content's fonts/, where the game looks after the system's folders.
if(NOT PATROL_FONT_SUBSET)
  message(FATAL_ERROR "the browser build ships the cut-down fonts: install Debian's fonttools (pyftsubset)")
endif()
add_dependencies(patrol patrol_font_subset)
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
  "SHELL:--preload-file ${PATROL_FONT_SUBSET_DIR}/DejaVuSans.ttf@/content/fonts/DejaVuSans.ttf"
  "SHELL:--preload-file ${PATROL_FONT_SUBSET_DIR}/DejaVuSans-Bold.ttf@/content/fonts/DejaVuSans-Bold.ttf"
  "SHELL:--exclude-file *.py")
set_property(TARGET patrol APPEND PROPERTY LINK_DEPENDS ${CMAKE_SOURCE_DIR}/web/module/pre.js)
# The page and its script are copied beside the game on every build.
file(GLOB PATROL_WEB_FILES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/web/site/*)
add_custom_target(patrol_site ALL
  COMMAND ${CMAKE_COMMAND} -E make_directory ${PATROL_SITE}
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${PATROL_WEB_FILES} ${PATROL_SITE}/
  DEPENDS ${PATROL_WEB_FILES})
# Installable and offline: the manifest, the icons and the service worker.
include(${CMAKE_SOURCE_DIR}/web/offline/Offline.cmake)
