# Third-party libraries, found once for every area.
find_package(PkgConfig REQUIRED)
find_package(Eigen3 3.4 REQUIRED NO_MODULE)
find_package(Boost 1.74 REQUIRED COMPONENTS filesystem thread regex)
find_package(TBB REQUIRED)
find_package(ZLIB REQUIRED)
find_package(nlohmann_json REQUIRED)
find_package(FastFloat REQUIRED)
# Thumbnails: JPEG encoding; PNG decoding in tests.
find_package(JPEG REQUIRED)
find_package(PNG REQUIRED)
pkg_check_modules(MINIZIP REQUIRED IMPORTED_TARGET minizip)
# Clipper 6: facetweave's polygon library; the engine only compares against it
# in tests and benchmarks.
pkg_check_modules(POLYCLIPPING REQUIRED IMPORTED_TARGET polyclipping)
find_package(OpenMP REQUIRED COMPONENTS CXX)
# The GLU tessellator triangulates shapes with holes. Its archive's
# tessellator needs nothing of OpenGL, which the shared library would load.
find_library(GLU_ARCHIVE NAMES libGLU.a REQUIRED)
add_library(plyvex_glu_tessellator STATIC IMPORTED)
set_target_properties(plyvex_glu_tessellator PROPERTIES IMPORTED_LOCATION ${GLU_ARCHIVE})
# Found here rather than in the areas that link them, so that their imported targets are seen
# from every folder (the fuzz targets link whole areas with what those areas link).
# Convex hulls of the model.
find_package(Qhull REQUIRED)
# Exact predicates of the wall skeleton; CGAL's mesh slicer is the slicing tests' peer.
find_package(CGAL REQUIRED)
# The project files' XML.
find_package(EXPAT REQUIRED)

# Archives of outside libraries for the programs that link the engine's objects
# (see plyvex_link_deliverables), in link order: a library before those it uses.
set(PLYVEX_STATIC_ARCHIVES)
foreach(name boost_regex qhullstatic_r gmpxx mpfr gmp jpeg expat minizip z)
    find_library(PLYVEX_ARCHIVE_${name} NAMES lib${name}.a REQUIRED)
    list(APPEND PLYVEX_STATIC_ARCHIVES ${PLYVEX_ARCHIVE_${name}})
endforeach()

# What every engine area may use; areas add rarer libraries themselves.
add_library(plyvex_engine_deps INTERFACE)
target_link_libraries(plyvex_engine_deps INTERFACE
    Eigen3::Eigen Boost::boost Boost::filesystem Boost::thread Boost::regex TBB::tbb
    ZLIB::ZLIB PkgConfig::MINIZIP nlohmann_json::nlohmann_json FastFloat::fast_float
    Threads::Threads)
