# What the Windows build takes in place of the Linux build's packages.

# Boost is used for headers only. Adding /usr/include itself would pull Linux
# headers in ahead of MinGW-w64's, so the build sees a folder holding nothing
# but a link to Debian's boost/.
set(HP_BOOST_INCLUDE ${PROJECT_BINARY_DIR}/boost-include)
file(MAKE_DIRECTORY ${HP_BOOST_INCLUDE})
file(CREATE_LINK /usr/include/boost ${HP_BOOST_INCLUDE}/boost SYMBOLIC)
add_library(Boost::boost INTERFACE IMPORTED)
target_include_directories(Boost::boost SYSTEM INTERFACE ${HP_BOOST_INCLUDE})

# Programs that CTest and test discovery start run under Wine, in a prefix of
# this build's own.
set(HOSTPROBE_WINEPREFIX ${PROJECT_BINARY_DIR}/wine-prefix)
configure_file(${CMAKE_CURRENT_LIST_DIR}/wine_run.sh.in ${PROJECT_BINARY_DIR}/wine_run.sh @ONLY
               FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE)
set(CMAKE_CROSSCOMPILING_EMULATOR ${PROJECT_BINARY_DIR}/wine_run.sh)

if(HOSTPROBE_TESTS)
  # GoogleTest from Debian's sources, built with this toolchain (it names its
  # targets GTest::gtest, GTest::gmock and GTest::gtest_main itself).
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(gtest_disable_pthreads OFF CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest ${PROJECT_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
endif()

# The lean Windows headers: no min/max macros, and none of the COM headers
# that define words such as "interface" as macros.
add_compile_definitions(WIN32_LEAN_AND_MEAN NOMINMAX)
