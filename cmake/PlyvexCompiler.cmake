# Compiler settings shared by every target.
set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
set(CMAKE_EXPORT_COMPILE_COMMANDS ON)

if(NOT CMAKE_BUILD_TYPE AND NOT CMAKE_CONFIGURATION_TYPES)
    set(CMAKE_BUILD_TYPE Release CACHE STRING "Build type" FORCE)
endif()

# Results must not depend on FMA contraction; no fast-math, no host-specific code.
add_compile_options(-Wall -Wextra -ffp-contract=off -fno-fast-math)

# Release: each function and datum in a section of its own, so that the link
# leaves out what nothing reaches and packs the live code closer together; a
# program maps its code in blocks, and dead code between live functions was
# mapped with them. Only the Release tree: CI's trees keep their cache.
add_compile_options($<$<CONFIG:Release>:-ffunction-sections> $<$<CONFIG:Release>:-fdata-sections>)
add_link_options($<$<CONFIG:Release>:LINKER:--gc-sections>)

# The sanitizer tree is optimised lightly so the test suite stays quick.
# project() has already put these flags in the cache, empty, for the build
# type chosen: an empty value is the one to replace, a value a user gave stays.
foreach(lang C CXX)
    if(NOT CMAKE_${lang}_FLAGS_SANITIZE)
        set(CMAKE_${lang}_FLAGS_SANITIZE "-O1 -g1" CACHE STRING "" FORCE)
    endif()
endforeach()
set(CMAKE_EXE_LINKER_FLAGS_SANITIZE "" CACHE STRING "")
set(CMAKE_SHARED_LINKER_FLAGS_SANITIZE "" CACHE STRING "")
set(CMAKE_MODULE_LINKER_FLAGS_SANITIZE "" CACHE STRING "")

if(PLYVEX_SANITIZE)
    # Without the pointer-overflow check: its records are nearly half of the
    # sanitizer data every process relocates at start-up, and the accesses
    # through a stray pointer are AddressSanitizer's to catch.
    add_compile_options(-fsanitize=address,undefined -fno-sanitize=pointer-overflow
                        -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    add_link_options(-fsanitize=address,undefined)
    # Every test process relocates the sanitizer's millions of check records:
    # packed relative relocations take a third off the shared libraries.
    add_link_options(LINKER:-z,pack-relative-relocs)
endif()

# Data races: ThreadSanitizer cannot share a tree with AddressSanitizer.
if(PLYVEX_TSAN)
    if(PLYVEX_SANITIZE OR PLYVEX_FUZZ)
        message(FATAL_ERROR "PLYVEX_TSAN builds a tree of its own: turn PLYVEX_SANITIZE and PLYVEX_FUZZ off")
    endif()
    add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
    add_link_options(-fsanitize=thread)
endif()

# Coverage-guided fuzzing: every object carries the fuzzer's instrumentation; only the
# fuzz targets link its driver.
if(PLYVEX_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        message(FATAL_ERROR "PLYVEX_FUZZ needs clang (libFuzzer): configure with CXX=clang++")
    endif()
    # clang also warns about destroying classes with virtual functions but no virtual
    # destructor by their exact type (as containers do), which is sound. Without the
    # pointer-overflow check, as in the sanitizer build: Debian's rapidjson 1.1 trips it in its
    # own headers on the first value it parses, so no JSON reader could be fuzzed past that.
    add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize=pointer-overflow
                        -fno-omit-frame-pointer -fno-sanitize-recover=undefined
                        -Wno-delete-non-abstract-non-virtual-dtor)
    add_link_options(-fsanitize=address,undefined)
endif()
