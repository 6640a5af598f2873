# The layers of the code, lowest first: each row names an area and the areas
# directly below it that it may use (and, through them, everything lower).
# A lower area never includes a higher one. CMake links each area's component
# to the components of the areas below it; scripts/check-layers.sh checks
# every #include against the same rows. Rows of areas without a folder yet
# are kept so that adding such an area only takes its folder.
#
# Names: an engine area is its folder under engine/; geometry/<sub> are the
# levels inside geometry (its folder root holds the primitives); trimesh is
# the exchange mesh headers (meshlib/include/trimesh), the one thing stratum
# and facetweave share; facetweave areas are folders under meshlib/.
# interfaces/ (host stand-ins) may be used by every area; testing/ (shared
# test helpers) by tests only.

# stratum
plyvex_layer(utils)
plyvex_layer(geometry DEPENDS utils)
plyvex_layer(geometry/clipper DEPENDS geometry)
plyvex_layer(geometry/order DEPENDS geometry/clipper)
plyvex_layer(geometry/ops DEPENDS geometry/order)
plyvex_layer(config DEPENDS geometry/ops)
plyvex_layer(model DEPENDS config trimesh)
plyvex_layer(slicing DEPENDS model)
plyvex_layer(print DEPENDS slicing macro)
plyvex_layer(walls DEPENDS print)
plyvex_layer(fill DEPENDS walls)
plyvex_layer(support DEPENDS print fill)
plyvex_layer(seam DEPENDS print)
plyvex_layer(multimaterial DEPENDS print fill)
plyvex_layer(macro DEPENDS config)
plyvex_layer(gcode DEPENDS walls fill support seam multimaterial macro)
plyvex_layer(format DEPENDS gcode)
plyvex_layer(engine_api DEPENDS format)
plyvex_layer(baseline DEPENDS engine_api)

# facetweave
plyvex_layer(trimesh)
plyvex_layer(mesh DEPENDS trimesh)
plyvex_layer(resin DEPENDS mesh)
plyvex_layer(emboss DEPENDS mesh resin)
plyvex_layer(honeycomb DEPENDS mesh resin emboss)
