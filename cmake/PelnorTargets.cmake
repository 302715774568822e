include(GoogleTest)

# pelnor_precompiled(<target>)
# Gives a target of the application side (platform, src/, testing, the app and MCP tests) the
# shared precompiled header, built once for pelnor_platform and reused by the others. Nearly
# every file there includes the JSON library, which is most of its text; the slide libraries
# mostly do not, and loading the header would slow them down, so they go without.
function(pelnor_precompiled target)
  if(NOT PELNOR_PCH)
    return()
  endif()
  if(target STREQUAL "pelnor_platform")
    target_precompile_headers(pelnor_platform PRIVATE
      $<$<COMPILE_LANGUAGE:CXX>:${PROJECT_SOURCE_DIR}/base/precompiled.h>)
  elseif(target STREQUAL "pelnor_testing")
    # Test code has flags of its own, and so a header of its own: the same, with GoogleTest.
    target_precompile_headers(pelnor_testing PRIVATE
      $<$<COMPILE_LANGUAGE:CXX>:${PROJECT_SOURCE_DIR}/base/precompiled.h>
      $<$<COMPILE_LANGUAGE:CXX>:${PROJECT_SOURCE_DIR}/testing/precompiled_tests.h>)
  else()
    target_precompile_headers(${target} REUSE_FROM pelnor_platform)
  endif()
endfunction()

# pelnor_library(<name> DIR <dir> [EXCLUDE <file>...] LIBS <libs>...)
# A static library from every .cpp under <dir>, skipping tests/.
function(pelnor_library name)
  cmake_parse_arguments(ARG "" "DIR" "LIBS;EXCLUDE" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${ARG_DIR}/*.cpp)
  list(FILTER srcs EXCLUDE REGEX "/tests/")
  foreach(ex ${ARG_EXCLUDE})
    list(REMOVE_ITEM srcs ${ex})
  endforeach()
  if(NOT srcs)
    # Header-only until its first source file arrives.
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARG_LIBS})
    return()
  endif()
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_LIBS})
endfunction()

# pelnor_test_labels(<out> <dir>)
# The labels of the tests in <dir>, from where the folder lies: tests/<layer>/<folder>/... gives
# <layer> and each folder below it (tests/app/account: app, account; tests/mcp: mcp);
# <library>/tests/<folder> gives the library's layer and the folder (base/tests: base;
# slide-editor/pptx/tests/opc: pptx, opc). Labels are lower case with hyphens for underscores.
function(pelnor_test_labels out dir)
  file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${dir})
  string(REPLACE "/" ";" parts "${rel}")
  set(labels)
  list(POP_FRONT parts top)
  if(top STREQUAL "tests")
    set(labels ${parts})
  else()
    if(top STREQUAL "slide-editor")
      list(POP_FRONT parts top)
    endif()
    list(APPEND labels ${top})
    list(FILTER parts EXCLUDE REGEX "^tests$")
    list(APPEND labels ${parts})
  endif()
  set(result)
  foreach(label IN LISTS labels)
    string(TOLOWER "${label}" label)
    string(REPLACE "_" "-" label "${label}")
    list(APPEND result ${label})
  endforeach()
  list(REMOVE_DUPLICATES result)
  set(${out} ${result} PARENT_SCOPE)
endfunction()

# pelnor_tests(<name> DIR <dir> LIBS <libs>... [FLAT] [LABELS <labels>...] [FEATURES <label> <suites>...])
# One test binary from every .cpp in <dir> (subfolders too, unless FLAT); each test case is a
# CTest test.
# Every test carries the labels of its folder (pelnor_test_labels) and any LABELS given; a
# FEATURES pair adds <label> to the tests whose suite name matches the regular expression
# <suites> ("SessionStore", "(Pkce|HubLogin)").
function(pelnor_tests name)
  cmake_parse_arguments(ARG "FLAT" "DIR" "LIBS;LABELS;FEATURES" ${ARGN})
  if(ARG_FLAT)
    file(GLOB srcs CONFIGURE_DEPENDS ${ARG_DIR}/*.cpp)
  else()
    file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${ARG_DIR}/*.cpp)
  endif()
  if(NOT srcs)
    return()
  endif()
  add_executable(${name} ${srcs})
  set_property(TARGET ${name} PROPERTY PELNOR_TEST_BINARY TRUE)
  # Tests of base/ and of the slide libraries link only the helpers of testing/ that need no
  # platform code; the others also get the fakes of the shell's pages (testing/shell/).
  file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${ARG_DIR})
  if(rel MATCHES "^(base|slide-editor)/")
    target_link_libraries(${name} PRIVATE pelnor_testing ${ARG_LIBS})
  else()
    target_link_libraries(${name} PRIVATE pelnor_testing_shell ${ARG_LIBS})
  endif()
  if(rel MATCHES "^tests/(app|mcp|e2e|shell)(/|$)" OR rel MATCHES "^platform/")
    pelnor_precompiled(${name})
  endif()
  gtest_discover_tests(${name}
    PROPERTIES ENVIRONMENT "PELNOR_SOURCE_DIR=${PROJECT_SOURCE_DIR}"
    DISCOVERY_TIMEOUT 60)
  pelnor_test_labels(labels ${ARG_DIR})
  list(APPEND labels ${ARG_LABELS})
  list(REMOVE_DUPLICATES labels)
  # Labels are a list, which the discovery properties cannot carry: CTest sets them after
  # reading the discovered tests.
  set(script "foreach(t IN LISTS ${name}_TESTS)\n  set(labels \"${labels}\")\n")
  set(features ${ARG_FEATURES})
  while(features)
    list(POP_FRONT features label suites)
    string(APPEND script "  if(t MATCHES \"^${suites}\\\\.\")\n    list(APPEND labels ${label})\n  endif()\n")
  endwhile()
  string(APPEND script "  set_tests_properties(\"\${t}\" PROPERTIES LABELS \"\${labels}\")\nendforeach()\n")
  set(labels_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_labels.cmake)
  file(WRITE ${labels_file} "${script}")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${labels_file})
endfunction()

# ---- build speed: test code, unity batches, the linker ------------------------------------------
# Test code (every target whose sources all lie in a test folder: tests/, testing/, bench/ or a
# library's tests/ and test/) is compiled for compile speed: no optimisation, no debug information,
# several files per translation unit, and one precompiled header of its own. The product's
# libraries keep the flags they ship with, so the tests still test what ships. Benchmarks are built
# the same cheap way, so that every build keeps them compiling; their figures count only from a
# build with PELNOR_BENCH_OPTIMIZED (the `bench` preset), whose benchmarks get the product's flags.
option(PELNOR_UNITY "Compile the files of each target in batches (CMake unity builds)" ON)
# A target's files compile as one translation unit (up to 64 files; no target has more). On the
# 2-core machine CI runs on, the build's total CPU time is what counts, and most of a batch's time
# goes to what its files share: the templates of the standard library, the JSON library, GoogleTest
# and the project's headers are instantiated and compiled again in every batch that uses them, and
# even more so in test code, compiled without optimisation, where every batch emits its own copy of
# each of them. Measured against the batches of about half a minute used before: the clean build's
# CPU time fell by 30 % (user+sys 3,260 s to 2,290 s), a library's by up to 40 % (the package
# reader's five batches, 88 s, compile whole in 53 s) and a test binary's by half (the local API's
# four, 89 s, in 45 s).
# The price: one changed file compiles its whole target again (at most a minute), and the largest
# compiles take up to 2 GB. So the `dev` preset, the one to work in, turns batches off
# (PELNOR_UNITY=OFF): a changed file compiles alone, in seconds, and a file that lacks an include
# fails there instead of borrowing those of the files before it in its batch.
set(PELNOR_UNITY_BATCH 64 CACHE STRING "Source files per unity batch of a library")
set(PELNOR_TEST_UNITY_BATCH 64 CACHE STRING "Source files per unity batch of a test binary")
set(PELNOR_TEST_CXX_FLAGS "-O0;-g0" CACHE STRING "Compile flags of test code, after the build type's")
option(PELNOR_TEST_DEBUG_INFO "Keep the product's debug information in test binaries" OFF)
option(PELNOR_BENCH_OPTIMIZED "Compile the benchmarks with the product's flags, for figures" OFF)
# Batch sizes of their own for targets that must not compile whole: <target> <files> ... (none now).
set(PELNOR_UNITY_TARGET_BATCHES)
find_program(PELNOR_LLD ld.lld)
# GCC collects its own garbage whenever its heap has grown by a share of its size; template-heavy
# files spend a tenth of their time there. Collecting later trades some memory (about 15 % more at
# the peak of a batch) for that time; the code it generates is the same.
set(PELNOR_GCC_GC_PARAMS "--param=ggc-min-expand=400;--param=ggc-min-heapsize=524288" CACHE STRING
  "GCC collector settings for every compile (empty for GCC's own)")

option(PELNOR_TEST_PRODUCT_FIRST
  "Link the product's libraries whole ahead of a test binary's own code, so its code runs the product's build of every inline function"
  ON)

function(pelnor_all_targets out dir)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    pelnor_all_targets(sub_targets ${sub})
    list(APPEND targets ${sub_targets})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

# "test", "bench" or "product", from where the target's sources lie.
function(pelnor_target_kind out target)
  get_target_property(srcs ${target} SOURCES)
  get_target_property(dir ${target} SOURCE_DIR)
  set(kind "")
  foreach(src IN LISTS srcs)
    if(src MATCHES "^\\$<")
      continue()
    endif()
    cmake_path(ABSOLUTE_PATH src BASE_DIRECTORY ${dir} NORMALIZE OUTPUT_VARIABLE abs)
    cmake_path(IS_PREFIX PROJECT_SOURCE_DIR ${abs} inside)
    if(NOT inside)
      continue()  # generated
    endif()
    file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${abs})
    if(rel MATCHES "^bench/")
      set(this bench)
    elseif(rel MATCHES "^fuzz/" AND NOT PELNOR_FUZZ_ENGINE)
      set(this test)  # a fuzz target's replay binary
    elseif(rel MATCHES "^(tests|testing)/" OR rel MATCHES "/(tests|test)/")
      set(this test)
    else()
      set(this product)
    endif()
    if(kind STREQUAL "")
      set(kind ${this})
    elseif(NOT kind STREQUAL this)
      set(kind product)
    endif()
  endforeach()
  if(kind STREQUAL "")
    set(kind product)
  endif()
  set(${out} ${kind} PARENT_SCOPE)
endfunction()

# The unity batch of <target>: its own from PELNOR_UNITY_TARGET_BATCHES, else <default>. A default
# of 0 (the whole target in one file, to check that no two files clash) holds for every target.
function(pelnor_unity_batch out target default)
  set(batch ${default})
  list(FIND PELNOR_UNITY_TARGET_BATCHES ${target} at)
  if(at GREATER_EQUAL 0 AND default GREATER 0)
    math(EXPR at "${at} + 1")
    list(GET PELNOR_UNITY_TARGET_BATCHES ${at} batch)
  endif()
  set(${out} ${batch} PARENT_SCOPE)
endfunction()

# Unity batches of <target> of about <batch> files each, of equal size: CMake's own batching fills
# every batch but the last, which may hold one file and still pay a whole batch's fixed cost (the
# precompiled header's templates, about 2 s). Files that CMake compiles alone (options of their
# own, SKIP_UNITY_BUILD_INCLUSION) keep compiling alone. A batch of 0 puts the whole target in one.
function(pelnor_unity_groups target batch)
  get_target_property(srcs ${target} SOURCES)
  set(files "")
  foreach(src IN LISTS srcs)
    if(src MATCHES "^\\$<" OR NOT src MATCHES "\\.(cpp|cc|cxx)$")
      continue()
    endif()
    set(alone FALSE)
    foreach(prop SKIP_UNITY_BUILD_INCLUSION COMPILE_OPTIONS COMPILE_DEFINITIONS COMPILE_FLAGS INCLUDE_DIRECTORIES)
      get_source_file_property(value ${src} TARGET_DIRECTORY ${target} ${prop})
      if(value)
        set(alone TRUE)
      endif()
    endforeach()
    if(NOT alone)
      list(APPEND files ${src})
    endif()
  endforeach()
  list(LENGTH files count)
  if(count EQUAL 0)
    return()
  endif()
  if(batch GREATER 0)
    math(EXPR groups "(${count} + ${batch} - 1) / ${batch}")
  else()
    set(groups 1)
  endif()
  set(index 0)
  foreach(src IN LISTS files)
    math(EXPR group "${index} * ${groups} / ${count}")
    set_source_files_properties(${src} TARGET_DIRECTORY ${target} PROPERTIES UNITY_GROUP "batch_${group}")
    math(EXPR index "${index} + 1")
  endforeach()
  set_target_properties(${target} PROPERTIES UNITY_BUILD ${PELNOR_UNITY} UNITY_BUILD_MODE GROUP)
endfunction()

# The product's static libraries that <target> links, directly or through other libraries.
function(pelnor_product_archives out target)
  get_target_property(queue ${target} LINK_LIBRARIES)
  set(seen "")
  set(result "")
  while(queue)
    list(POP_FRONT queue item)
    if(item MATCHES "^\\$<LINK_ONLY:(.+)>$")
      set(item ${CMAKE_MATCH_1})
    endif()
    if(NOT TARGET "${item}" OR item IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${item})
    get_target_property(aliased ${item} ALIASED_TARGET)
    if(aliased)
      list(APPEND queue ${aliased})
      continue()
    endif()
    get_target_property(imported ${item} IMPORTED)
    if(imported)
      continue()
    endif()
    get_target_property(type ${item} TYPE)
    if(type STREQUAL "STATIC_LIBRARY")
      pelnor_target_kind(kind ${item})
      if(kind STREQUAL "product")
        list(APPEND result ${item})
      endif()
      get_target_property(links ${item} LINK_LIBRARIES)
    elseif(type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(links ${item} INTERFACE_LINK_LIBRARIES)
    else()
      continue()
    endif()
    if(links)
      list(APPEND queue ${links})
    endif()
  endwhile()
  set(${out} ${result} PARENT_SCOPE)
endfunction()

# Test code is compiled without optimisation, and each of its objects carries its own copy of
# every inline function and template it uses (the standard library's, the JSON library's, the
# product's own headers'). The linker keeps the first copy it reads, and reads a binary's own
# objects before the libraries, so the product's optimised code would call the test objects'
# unoptimised copies. Reading the product's libraries whole, ahead of the test objects, makes
# their copies the ones kept.
function(pelnor_link_product_first target)
  pelnor_product_archives(archives ${target})
  if(NOT archives)
    return()
  endif()
  set(files "")
  foreach(archive IN LISTS archives)
    list(APPEND files "$<TARGET_FILE:${archive}>")
  endforeach()
  list(JOIN files " " files)
  target_link_options(${target} BEFORE PRIVATE "SHELL:-Wl,--whole-archive ${files} -Wl,--no-whole-archive")
endfunction()

# Called once every target exists (the top CMakeLists.txt, last).
function(pelnor_finish_targets)
  pelnor_all_targets(targets ${PROJECT_SOURCE_DIR})
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(NOT type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|OBJECT_LIBRARY)$")
      continue()
    endif()
    pelnor_target_kind(kind ${target})
    if(PELNOR_UNITY AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      # In a unity batch every file but the batch's own source counts as a header, and GCC then
      # warns of each type of a file's anonymous namespace that a coroutine frame or a class of
      # the same file holds; within one file that is what anonymous namespaces are for.
      target_compile_options(${target} PRIVATE $<$<COMPILE_LANGUAGE:CXX>:-Wno-subobject-linkage>)
    endif()
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND PELNOR_GCC_GC_PARAMS)
      target_compile_options(${target} PRIVATE "$<$<COMPILE_LANGUAGE:CXX>:${PELNOR_GCC_GC_PARAMS}>")
    endif()
    if(kind STREQUAL "test" OR (kind STREQUAL "bench" AND NOT PELNOR_BENCH_OPTIMIZED))
      target_compile_options(${target} PRIVATE "$<$<COMPILE_LANGUAGE:CXX>:${PELNOR_TEST_CXX_FLAGS}>")
      pelnor_unity_batch(batch ${target} ${PELNOR_TEST_UNITY_BATCH})
      pelnor_unity_groups(${target} ${batch})
      get_target_property(links ${target} LINK_LIBRARIES)
      if(PELNOR_PCH AND (links MATCHES "(^|;)pelnor_testing(_shell)?(;|$)"))
        get_target_property(pch ${target} PRECOMPILE_HEADERS_REUSE_FROM)
        get_target_property(own ${target} PRECOMPILE_HEADERS)
        if(NOT own)
          if(pch)
            set_property(TARGET ${target} PROPERTY PRECOMPILE_HEADERS_REUSE_FROM pelnor_testing)
          else()
            target_precompile_headers(${target} REUSE_FROM pelnor_testing)
          endif()
        endif()
      endif()
    elseif(type STREQUAL "EXECUTABLE")
      # Tools and benchmarks: product flags; one file each.
    else()
      pelnor_unity_batch(batch ${target} ${PELNOR_UNITY_BATCH})
      pelnor_unity_groups(${target} ${batch})
    endif()
    get_target_property(test_binary ${target} PELNOR_TEST_BINARY)
    if(test_binary AND PELNOR_TEST_PRODUCT_FIRST)
      pelnor_link_product_first(${target})
    endif()
    if(type STREQUAL "EXECUTABLE" AND NOT kind STREQUAL "product" AND PELNOR_LLD)
      target_link_options(${target} PRIVATE -fuse-ld=lld)
      if(NOT PELNOR_TEST_DEBUG_INFO AND NOT PELNOR_SANITIZE AND NOT PELNOR_TSAN)
        target_link_options(${target} PRIVATE LINKER:--strip-debug)
      endif()
    endif()
  endforeach()
endfunction()
