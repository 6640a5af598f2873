#include "engine/walls/arachne/SkeletonGraph.hpp"
#include "testing/ScaledMillimetre.hpp"

#include <gtest/gtest.h>

namespace Plyvex::Arachne {
namespace {

using testing_support::mm;

// Two quads back to back: a -> b -> c -> d along one side of a skeleton
// edge b -> c and d -> c -> b -> a along the other, every half-edge with its
// twin. a and d lie on the outline.
struct TwoQuads {
    SkeletonGraph graph;
    SkeletonNode *a, *b, *c, *d;
    SkeletonEdge *ab, *bc, *cd, *dc, *cb, *ba;

    TwoQuads(Point pa, Point pb, Point pc, Point pd, int32_t rb, int32_t rc) {
        a = graph.nodes.push_back(pa, 0);
        b = graph.nodes.push_back(pb, rb);
        c = graph.nodes.push_back(pc, rc);
        d = graph.nodes.push_back(pd, 0);
        ab = graph.edges.push_back(a, b, SkeletonEdgeKind::Rib);
        bc = graph.edges.push_back(b, c, SkeletonEdgeKind::Skeleton);
        cd = graph.edges.push_back(c, d, SkeletonEdgeKind::Rib);
        dc = graph.edges.push_back(d, c, SkeletonEdgeKind::Rib);
        cb = graph.edges.push_back(c, b, SkeletonEdgeKind::Skeleton);
        ba = graph.edges.push_back(b, a, SkeletonEdgeKind::Rib);
        chain({ab, bc, cd});
        chain({dc, cb, ba});
        twins(ab, ba);
        twins(bc, cb);
        twins(cd, dc);
        a->incident_edge = ab;
        b->incident_edge = bc;
        c->incident_edge = cd;
        d->incident_edge = dc;
    }
    static void chain(std::initializer_list<SkeletonEdge*> list) {
        SkeletonEdge* prev = nullptr;
        for (SkeletonEdge* e : list) {
            e->prev = prev;
            if (prev != nullptr)
                prev->next = e;
            prev = e;
        }
    }
    static void twins(SkeletonEdge* x, SkeletonEdge* y) {
        x->twin = y;
        y->twin = x;
    }
};

std::vector<SkeletonEdge*> skeleton_chain_from(SkeletonEdge* e) {
    std::vector<SkeletonEdge*> out;
    for (; e != nullptr && out.size() < 100; e = e->next)
        out.push_back(e);
    return out;
}

TEST(SkeletonGraph, SplitKeepsBothChainsWalkable) {
    TwoQuads q({0, 0}, {0, 2 * mm}, {10 * mm, 2 * mm}, {10 * mm, 0}, 2 * mm, 2 * mm);
    q.bc->data.central = q.cb->data.central = 1;
    SkeletonEdge* second = q.graph.splitEdgeAt(q.bc, {4 * mm, 2 * mm}, 3);
    SkeletonNode* m = second->from;
    EXPECT_EQ(m->p, Point(4 * mm, 2 * mm));
    EXPECT_EQ(m->data.bead_count, 3);
    EXPECT_EQ(second->to, q.c);

    // Forward side: a -> b -> m -> outward rib; inward rib -> m -> c -> d.
    const std::vector<SkeletonEdge*> first = skeleton_chain_from(q.ab);
    ASSERT_EQ(first.size(), 3u);
    EXPECT_EQ(first[1], q.bc);
    EXPECT_EQ(first[2]->data.kind, SkeletonEdgeKind::TransitionRib);
    EXPECT_EQ(first[2]->from, m);
    EXPECT_EQ(first[2]->to->data.distance_to_boundary, 0);
    SkeletonEdge* inward = first[2]->twin;
    const std::vector<SkeletonEdge*> rest = skeleton_chain_from(inward);
    ASSERT_EQ(rest.size(), 3u);
    EXPECT_EQ(rest[1], second);
    EXPECT_EQ(rest[2], q.cd);
    // The foot on the forward side's outline segment a -> d.
    EXPECT_EQ(first[2]->to->p, Point(4 * mm, 0));
    EXPECT_EQ(m->data.distance_to_boundary, 2 * mm);

    // The other side walks the same way and the twins cross over m.
    EXPECT_EQ(skeleton_chain_from(q.dc).size(), 3u);
    EXPECT_EQ(q.bc->twin->from, m);
    EXPECT_EQ(q.bc->twin->to, q.b);
    EXPECT_EQ(second->twin->to, m);
    EXPECT_EQ(second->twin->twin, second);
    for (SkeletonEdge* e = q.graph.edges.front(); e != nullptr; e = e->list_next)
        EXPECT_NE(e->twin, nullptr);
}

TEST(SkeletonGraph, CollapsesAThreeUnitQuadMiddle) {
    TwoQuads q({0, 0}, {0, 2 * mm}, {3, 2 * mm}, {3, 4 * mm}, 2 * mm, 2 * mm);
    q.graph.collapseShortEdges(5);
    EXPECT_EQ(q.graph.edges.size(), 4u);
    EXPECT_EQ(q.graph.nodes.size(), 3u);
    EXPECT_EQ(q.ab->next, q.cd);
    EXPECT_EQ(q.cd->prev, q.ab);
    EXPECT_EQ(q.cd->from, q.b);
    EXPECT_EQ(q.dc->to, q.b);
    EXPECT_EQ(q.dc->next, q.ba);
    for (SkeletonEdge* e = q.graph.edges.front(); e != nullptr; e = e->list_next) {
        EXPECT_NE(e, q.bc);
        EXPECT_NE(e, q.cb);
    }
}

TEST(SkeletonGraph, CollapseSkipsAQuadWhoseMiddleHasNoTwin) {
    TwoQuads q({0, 0}, {0, 2 * mm}, {3, 2 * mm}, {3, 4 * mm}, 2 * mm, 2 * mm);
    q.bc->twin = nullptr;
    q.cb->twin = nullptr;
    q.graph.collapseShortEdges(5);
    EXPECT_EQ(q.graph.edges.size(), 6u);
    EXPECT_EQ(q.ab->next, q.bc);
}

TEST(SkeletonGraph, ExactlyOneOfTwoFlatTwinsPointsUp) {
    TwoQuads q({0, 0}, {0, 2 * mm}, {10 * mm, 2 * mm}, {10 * mm, 0}, 2 * mm, 2 * mm);
    // Flat and no way up on either side: the ribs fall to the outline.
    EXPECT_NE(q.bc->pointsUp(), q.cb->pointsUp());
    EXPECT_FALSE(q.bc->rises(true));
    EXPECT_TRUE(q.b->isPeak(true));
    EXPECT_FALSE(q.a->isPeak(false));
    q.c->data.distance_to_boundary = 3 * mm;
    EXPECT_FALSE(q.b->isPeak(false));
    EXPECT_TRUE(q.bc->pointsUp());
    EXPECT_FALSE(q.cb->pointsUp());
    EXPECT_EQ(q.bc->nextUnlinkedQuad(), q.dc);
}

} // namespace
} // namespace Plyvex::Arachne
