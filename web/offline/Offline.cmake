# The browser version installable and playable offline, in ${PATROL_SITE}: the web app manifest,
# the home-screen icons (drawn from the game's own icon, packaging/patrol.svg, by
# tools/web/make_icons.py) and the service worker, stamped after every build with the site's
# files and a version made from their contents (StampServiceWorker.cmake), so a phone that
# visited once starts this build with no network, and a new build replaces it.
find_program(PATROL_PYTHON3 python3 REQUIRED)
set(patrol_icons ${PATROL_SITE}/icon-192.png ${PATROL_SITE}/icon-512.png ${PATROL_SITE}/icon-maskable-512.png ${PATROL_SITE}/apple-touch-icon.png)
add_custom_command(OUTPUT ${patrol_icons}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${PATROL_SITE}
  COMMAND ${PATROL_PYTHON3} ${CMAKE_SOURCE_DIR}/tools/web/make_icons.py ${CMAKE_SOURCE_DIR}/packaging/patrol.svg ${PATROL_SITE}
  DEPENDS ${CMAKE_SOURCE_DIR}/tools/web/make_icons.py ${CMAKE_SOURCE_DIR}/packaging/patrol.svg
  COMMENT "Drawing the home-screen icons")
add_custom_target(patrol_icons DEPENDS ${patrol_icons})
# No output named: runs on every build, and writes sw.js only when the site has changed.
add_custom_target(patrol_offline ALL
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${CMAKE_CURRENT_LIST_DIR}/manifest.webmanifest ${PATROL_SITE}/
  COMMAND ${CMAKE_COMMAND} -DSITE=${PATROL_SITE} -DTEMPLATE=${CMAKE_CURRENT_LIST_DIR}/sw.js.in -P ${CMAKE_CURRENT_LIST_DIR}/StampServiceWorker.cmake
  COMMENT "Stamping the service worker with this build's files")
add_dependencies(patrol_offline patrol patrol_site patrol_icons)
