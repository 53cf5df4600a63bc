# Installs the build tree into a scratch prefix and uses it as a user would:
#   - every function the installed liboxvcv.so exports is declared by a plain
#     prototype in an installed header, and every declared function is
#     exported;
#   - pkg-config, pointed at the installed oxvcv.pc, names the scratch
#     prefix's folders, and a C99 program (the headers at -pedantic -Werror)
#     builds with `pkg-config --cflags --libs oxvcv` and runs;
#   - a C++17 project finds the library with find_package(oxvcv) and its
#     program builds and runs.
# Arguments (-D): BUILD_DIR, HERE (this folder), WORK (scratch folder),
# LIBDIR and INCLUDEDIR (relative install folders), PKG_CONFIG, CC, CXX,
# GENERATOR, NM.
cmake_minimum_required(VERSION 3.25)

function(run what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${what} failed (${rc}):\n${ARGN}\n${out}\n${err}")
  endif()
  set(run_out "${out}" PARENT_SCOPE)
endfunction()

# Both paths, with links and "..", resolved; fails unless they name one folder.
function(expect_same_folder what got want)
  file(REAL_PATH "${got}" got_real)
  file(REAL_PATH "${want}" want_real)
  if(NOT got_real STREQUAL want_real)
    message(FATAL_ERROR "${what}: ${got} (${got_real}), want ${want_real}")
  endif()
endfunction()

file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
set(prefix "${WORK}/prefix")
run("cmake --install" ${CMAKE_COMMAND} --install "${BUILD_DIR}" --prefix "${prefix}")
set(libdir "${prefix}/${LIBDIR}")
set(incdir "${prefix}/${INCLUDEDIR}")
foreach(f "${libdir}/liboxvcv.so" "${libdir}/pkgconfig/oxvcv.pc"
    "${libdir}/cmake/oxvcv/oxvcvConfig.cmake" "${incdir}/oxvcv.h")
  if(NOT EXISTS "${f}")
    message(FATAL_ERROR "not installed: ${f}")
  endif()
endforeach()

# ---- exports against installed declarations -------------------------------
run("nm" ${NM} -D --defined-only "${libdir}/liboxvcv.so")
string(REGEX MATCHALL "[0-9a-fA-F]+ [TW] oxv[A-Za-z0-9_]+" lines "${run_out}")
set(exported "")
foreach(l ${lines})
  string(REGEX REPLACE ".* " "" name "${l}")
  list(APPEND exported ${name})
endforeach()
list(LENGTH exported n_exported)
if(n_exported EQUAL 0)
  message(FATAL_ERROR "no oxv functions exported by ${libdir}/liboxvcv.so")
endif()

file(GLOB headers "${incdir}/oxvcv.h" "${incdir}/oxvcv/*.h")
set(declared "")
foreach(h ${headers})
  file(READ "${h}" text)
  # A plain prototype: OXV_API, the return type, the name, "(".
  string(REGEX MATCHALL "OXV_API[ \t\n]+[^;(#]*[ \t\n*]oxv[A-Za-z0-9_]+\\(" decls "${text}")
  foreach(d ${decls})
    string(REGEX REPLACE ".*[ \t\n*](oxv[A-Za-z0-9_]+)\\($" "\\1" name "${d}")
    list(APPEND declared ${name})
  endforeach()
endforeach()
list(REMOVE_DUPLICATES declared)
list(LENGTH declared n_declared)

set(undeclared ${exported})
if(declared)
  list(REMOVE_ITEM undeclared ${declared})
endif()
set(unexported ${declared})
list(REMOVE_ITEM unexported ${exported})
if(undeclared OR unexported)
  list(JOIN undeclared "\n  " u1)
  list(JOIN unexported "\n  " u2)
  message(FATAL_ERROR "exported but declared in no installed header:\n  ${u1}\n"
    "declared but not exported:\n  ${u2}")
endif()
message(STATUS "${n_exported} exports, each declared in an installed header")

# ---- pkg-config and a C99 program -----------------------------------------
if(DEFINED ENV{PKG_CONFIG_PATH} AND NOT "$ENV{PKG_CONFIG_PATH}" STREQUAL "")
  set(pc_path "${libdir}/pkgconfig:$ENV{PKG_CONFIG_PATH}")
else()
  set(pc_path "${libdir}/pkgconfig")
endif()
set(pc ${CMAKE_COMMAND} -E env "PKG_CONFIG_PATH=${pc_path}" ${PKG_CONFIG})
run("pkg-config --variable=prefix" ${pc} --variable=prefix oxvcv)
string(STRIP "${run_out}" v)
expect_same_folder("pkg-config prefix" "${v}" "${prefix}")
run("pkg-config --variable=includedir" ${pc} --variable=includedir oxvcv)
string(STRIP "${run_out}" v)
expect_same_folder("pkg-config includedir" "${v}" "${incdir}")
run("pkg-config --variable=libdir" ${pc} --variable=libdir oxvcv)
string(STRIP "${run_out}" pc_libdir)
expect_same_folder("pkg-config libdir" "${pc_libdir}" "${libdir}")
run("pkg-config --cflags --libs" ${pc} --cflags --libs oxvcv)
string(STRIP "${run_out}" flags)
separate_arguments(flags UNIX_COMMAND "${flags}")
run("C99 consumer build" ${CC} -std=c99 -pedantic -Wall -Wextra -Wstrict-prototypes -Werror
  "${HERE}/consumer.c" ${flags} "-Wl,-rpath,${pc_libdir}" -o "${WORK}/c_consumer")
run("C99 consumer run" "${WORK}/c_consumer")
message(STATUS "${run_out}")

# ---- find_package and a C++17 program -------------------------------------
run("CMake consumer configure" ${CMAKE_COMMAND} -S "${HERE}/consumer" -B "${WORK}/cmake_consumer"
  -G "${GENERATOR}" -DCMAKE_BUILD_TYPE=Release "-DCMAKE_CXX_COMPILER=${CXX}"
  "-DCMAKE_PREFIX_PATH=${prefix}")
file(STRINGS "${WORK}/cmake_consumer/CMakeCache.txt" found REGEX "^oxvcv_DIR:")
string(REGEX REPLACE "^[^=]*=" "" found "${found}")
expect_same_folder("find_package(oxvcv) folder" "${found}" "${libdir}/cmake/oxvcv")
run("CMake consumer build" ${CMAKE_COMMAND} --build "${WORK}/cmake_consumer")
run("CMake consumer run" "${WORK}/cmake_consumer/consumer")
message(STATUS "${run_out}")
file(REMOVE_RECURSE "${WORK}")
