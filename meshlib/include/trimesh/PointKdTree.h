#pragma once
// kd-tree over the positions of one vertex array, for nearest-neighbour
// queries. It stores pointers, so it must not outlive the array.

#include "trimesh/Vec.h"

#include <memory>
#include <vector>

namespace trimesh {

class PointKdTree {
public:
    explicit PointKdTree(const std::vector<Vec<3, float>>& points);
    ~PointKdTree();
    PointKdTree(const PointKdTree&) = delete;
    PointKdTree& operator=(const PointKdTree&) = delete;

    // Up to k nearest points other than `query` itself (compared by
    // address), nearest first.
    std::vector<const Vec<3, float>*> kNearest(const Vec<3, float>* query, int k) const;

private:
    struct Node;
    struct Pool;
    Node* build(const Vec<3, float>** first, int count);
    std::unique_ptr<Pool> pool_;
    Node* root_ = nullptr;
};

} // namespace trimesh
