#pragma once

// Decimation of a triangle mesh by merging the ends of short edges, for the
// occlusion meshes the seam visibility casts its rays against.

#include "engine/model/IndexedMesh.hpp"

#include <cstddef>

namespace Plyvex {

// Merges the two end vertices of short edges, at most one edge per visited
// triangle, in passes with an edge-length limit that starts at 0.2 mm and
// grows by (2 - removed fraction) per pass, until no more than
// `target_triangles` remain. The triangles are cut into blocks, patches of
// about 16k triangles by a grid over their centroids, and a pass shares the
// collapses it needs among the blocks by their triangle counts. Each block
// walks its triangles in runs of neighbouring triangles, the runs in shuffled
// order (a Mersenne twister seeded with 27644437, one seed per block drawn from
// it, and our own Fisher-Yates, so the result is the same with every standard
// library): a walk that stays near in memory, and a pass that ends early has
// still spread its collapses over the whole mesh. Blocks run concurrently on
// the task-scheduler pool; a collapse that would reach another block's
// vertices or triangles is left to the blocks of the same grid shifted by half
// a cell, which hold the first grid's borders and run concurrently as well
// (their share of the pass in the order the first blocks met the faces), and
// what reaches outside both to a finish on the calling thread, block by
// block, so the result does not depend on the threads. A mesh of one block
// (fewer than 64k triangles) is walked as one list. Of two merged vertices the
// one on the sharper crease stays; no vertex moves. The mesh is rebuilt even
// when no pass runs: degenerate triangles and unused vertices go, vertices are
// renumbered in the order of first use and the triangles keep their order.
// The per-face properties are left as they are. The face-neighbour table, the
// blocks' face lists, the creases and the faces left at the end are found on
// the pool as well.
void indexed_mesh_collapse_short_edges(IndexedMesh& mesh, size_t target_triangles);

} // namespace Plyvex
