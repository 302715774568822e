# The JSON library's main header defines its two string-literal operators (_json, _json_pointer)
# as ordinary inline functions. Their bodies name the parser, so every file that includes the
# header instantiates the whole parser at its end, used or not: about 1 s of every such file,
# precompiled header or not. No file of ours uses the literals, so the build reads a copy of the
# installed header without them, made here at configure time; the library's other headers are
# read where they are installed. Where the installed header does not have the expected shape,
# the build reads it as it is. Use the library's `parse` where a literal would do.
find_path(PELNOR_JSON_INCLUDE_DIR nlohmann/json.hpp REQUIRED)
set(json_header "${PELNOR_JSON_INCLUDE_DIR}/nlohmann/json.hpp")
set(json_copy_dir "${CMAKE_BINARY_DIR}/json_header")
file(READ "${json_header}" text)
set(shape_ok TRUE)
# Cuts the text from the first <from> up to and including the first <to> after it.
macro(pelnor_json_cut from to)
  string(FIND "${text}" "${from}" at)
  if(at LESS 0)
    set(shape_ok FALSE)
  else()
    string(SUBSTRING "${text}" ${at} -1 rest)
    string(FIND "${rest}" "${to}" end)
    if(end LESS 0)
      set(shape_ok FALSE)
    else()
      string(LENGTH "${to}" to_length)
      math(EXPR end "${at} + ${end} + ${to_length}")
      string(SUBSTRING "${text}" 0 ${at} head)
      string(SUBSTRING "${text}" ${end} -1 tail)
      set(text "${head}${tail}")
    endif()
  endif()
endmacro()
pelnor_json_cut("inline namespace literals" "}  // namespace literals")
pelnor_json_cut("#if JSON_USE_GLOBAL_UDLS" "#endif")
if(shape_ok)
  # Rewritten only when it changes, so that configuring again rebuilds nothing.
  file(MAKE_DIRECTORY "${json_copy_dir}/nlohmann")
  file(WRITE "${json_copy_dir}/json.hpp.new" "${text}")
  file(COPY_FILE "${json_copy_dir}/json.hpp.new" "${json_copy_dir}/nlohmann/json.hpp" ONLY_IF_DIFFERENT)
  include_directories(BEFORE SYSTEM "${json_copy_dir}")
else()
  message(STATUS "JSON header: ${json_header} has not the expected shape; using it as it is")
endif()
unset(text)
