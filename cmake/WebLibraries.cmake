# The libraries of the browser build, as the same target names the desktop build finds on the
# system: built by scripts/web/libs.sh into one prefix (PATROL_WEB_PREFIX) from Debian's
# source packages, the header-only ones linked in from the system's headers. OpenGL ES comes
# from emscripten's WebGL 2 and OpenAL from its Web Audio library; there are no threads.
if(NOT PATROL_WEB_PREFIX OR NOT EXISTS "${PATROL_WEB_PREFIX}/lib/libSDL2.a")
  message(FATAL_ERROR "PATROL_WEB_PREFIX must name the prefix scripts/web/libs.sh printed (no libSDL2.a in '${PATROL_WEB_PREFIX}')")
endif()
set(web_inc "${PATROL_WEB_PREFIX}/include")
set(web_lib "${PATROL_WEB_PREFIX}/lib")
function(patrol_web_target name)
  cmake_parse_arguments(T "" "" "INCLUDES;LIBS;OPTIONS" ${ARGN})
  add_library(${name} INTERFACE IMPORTED GLOBAL)
  if(T_INCLUDES)
    set_target_properties(${name} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${T_INCLUDES}")
  endif()
  if(T_LIBS)
    set_target_properties(${name} PROPERTIES INTERFACE_LINK_LIBRARIES "${T_LIBS}")
  endif()
  if(T_OPTIONS)
    set_target_properties(${name} PROPERTIES INTERFACE_LINK_OPTIONS "${T_OPTIONS}")
  endif()
endfunction()
patrol_web_target(Threads::Threads)
patrol_web_target(SDL2::SDL2 INCLUDES "${web_inc}/SDL2" LIBS "${web_lib}/libSDL2.a")
patrol_web_target(PkgConfig::SDL2TTF INCLUDES "${web_inc}/SDL2" LIBS "${web_lib}/libSDL2_ttf.a;${web_lib}/libfreetype.a")
patrol_web_target(SQLite::SQLite3 INCLUDES "${web_inc}" LIBS "${web_lib}/libsqlite3.a")
patrol_web_target(PkgConfig::BULLET INCLUDES "${web_inc}/bullet"
                  LIBS "${web_lib}/libBulletDynamics.a;${web_lib}/libBulletCollision.a;${web_lib}/libLinearMath.a")
patrol_web_target(PkgConfig::OPENAL OPTIONS "-lopenal")
patrol_web_target(OpenGL::GL OPTIONS "-sMIN_WEBGL_VERSION=2;-sMAX_WEBGL_VERSION=2")
patrol_web_target(OpenGL::EGL)
patrol_web_target(nlohmann_json::nlohmann_json INCLUDES "${web_inc}/web-headers")
patrol_web_target(glm::glm INCLUDES "${web_inc}/web-headers")
patrol_web_target(CLI11::CLI11 INCLUDES "${web_inc}/web-headers")
set(FFMPEG_INCLUDE_DIRS "")
# Exceptions are caught in the browser too (emscripten leaves them off unless asked).
add_compile_options(-fexceptions)
# Its C++ library has only the pre-standard coroutine header (platform/compat/Coroutine.h), which
# clang 14 accepts with a warning at every coroutine.
add_compile_options(-Wno-deprecated-experimental-coroutine)
# Whole archives (the layers register their modules as the program starts), as on the desktop.
set(CMAKE_CXX_LINK_LIBRARY_USING_WHOLE_ARCHIVE "LINKER:--whole-archive" "<LINK_ITEM>" "LINKER:--no-whole-archive")
set(CMAKE_CXX_LINK_LIBRARY_USING_WHOLE_ARCHIVE_SUPPORTED TRUE)
