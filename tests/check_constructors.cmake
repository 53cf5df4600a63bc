# Loading the library runs no code of its own: its .init_array holds no entry
# beyond those of a shared library built by the same toolchain from an empty
# file (REF), and it has no .preinit_array or .ctors entries.  A static object
# with a dynamic initializer (a constant computed by a non-constexpr call, an
# <iostream> include) adds an entry.
# Arguments (-D): LIBS (the libraries, |-separated), REF, READELF, NM.
cmake_minimum_required(VERSION 3.25)

# Sets <out>_size (bytes) and <out>_addr (hex) of one section, 0 when absent.
function(section lib name out)
  execute_process(COMMAND ${READELF} -W -S "${lib}" OUTPUT_VARIABLE s RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "readelf -S failed on ${lib}")
  endif()
  set(size 0)
  set(addr 0)
  string(REPLACE "." "\\." re "${name}")
  if(s MATCHES " ${re} +[A-Z_]+ +([0-9a-f]+) [0-9a-f]+ ([0-9a-f]+) ")
    set(addr "${CMAKE_MATCH_1}")
    math(EXPR size "0x${CMAKE_MATCH_2}")
  endif()
  set(${out}_size ${size} PARENT_SCOPE)
  set(${out}_addr ${addr} PARENT_SCOPE)
endfunction()

# The functions the .init_array entries of <lib> call, by name where the
# symbol table has one (for the message only).
function(init_entries lib out)
  section("${lib}" .init_array ia)
  execute_process(COMMAND ${READELF} -W -r "${lib}" OUTPUT_VARIABLE relocs)
  execute_process(COMMAND ${NM} "${lib}" OUTPUT_VARIABLE syms)
  math(EXPR lo "0x${ia_addr}")
  math(EXPR hi "${lo} + ${ia_size}")
  string(REGEX MATCHALL "[0-9a-f]+ +[0-9a-f]+ +R_[A-Z0-9_]+RELATIVE +[0-9a-f]+" rel "${relocs}")
  set(names "")
  foreach(r ${rel})
    string(REGEX MATCH "^([0-9a-f]+) .* ([0-9a-f]+)$" _ "${r}")
    set(target "${CMAKE_MATCH_2}")
    math(EXPR where "0x${CMAKE_MATCH_1}")
    if(where GREATER_EQUAL lo AND where LESS hi)
      set(name "0x${target}")
      math(EXPR t "0x${target}" OUTPUT_FORMAT HEXADECIMAL)
      string(REGEX REPLACE "^0x" "" t "${t}")
      if(syms MATCHES "(^|\n)0*${t} [tT] ([^\n]+)")
        set(name "${CMAKE_MATCH_2}")
      endif()
      list(APPEND names "${name}")
    endif()
  endforeach()
  set(${out} "${names}" PARENT_SCOPE)
endfunction()

section("${REF}" .init_array ref_init)
section("${REF}" .preinit_array ref_pre)
section("${REF}" .ctors ref_ctors)
string(REPLACE "|" ";" libs "${LIBS}")
foreach(lib ${libs})
  section("${lib}" .init_array init)
  section("${lib}" .preinit_array pre)
  section("${lib}" .ctors ctors)
  if(init_size GREATER ref_init_size OR pre_size GREATER ref_pre_size
      OR ctors_size GREATER ref_ctors_size)
    init_entries("${lib}" mine)
    init_entries("${REF}" theirs)
    message(FATAL_ERROR "${lib} runs code when it loads: .init_array ${init_size} bytes "
      "(the toolchain's: ${ref_init_size}), .preinit_array ${pre_size}, .ctors ${ctors_size}\n"
      "  its entries: ${mine}\n  the toolchain's: ${theirs}")
  endif()
  message(STATUS "${lib}: .init_array ${init_size} bytes, the toolchain's alone")
endforeach()
