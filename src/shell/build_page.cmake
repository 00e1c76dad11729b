# Builds the page into OUT_DIR with the page's own build command.
#   cmake -DWEB_DIR=... -DOUT_DIR=... -DNPM=... -P build_page.cmake
cmake_policy(VERSION 3.25)

if(NOT EXISTS "${WEB_DIR}/index.html")
  # Nothing to build yet: the program embeds an empty file set.
  file(REMOVE_RECURSE "${OUT_DIR}")
  file(MAKE_DIRECTORY "${OUT_DIR}")
  return()
endif()
if(NOT EXISTS "${WEB_DIR}/node_modules")
  message(FATAL_ERROR "the page's npm packages are missing: run scripts/setup.sh first")
endif()
# Each build folder gets its own output, so builds in several folders never race
# on one dist folder.
execute_process(
  COMMAND "${NPM}" run build -- --outDir "${OUT_DIR}" --emptyOutDir
  WORKING_DIRECTORY "${WEB_DIR}"
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "the page build failed (${result})")
endif()
