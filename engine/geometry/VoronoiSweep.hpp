#pragma once

// The sweep that builds a Voronoi diagram of segments: Boost.Polygon's
// voronoi_builder step for step, with the beach line's nodes and the circle
// events' nodes drawn from pools. Boost's builder takes every one of them from
// the heap and gives it back within the run (about a million of each on an
// elephant's walls); the diagram, the predicates and the order of events are
// Boost's, so the diagram comes out bit for bit the same.
//
// The algorithm and its comments are Boost.Polygon's (voronoi_builder.hpp and
// ordered_queue in detail/voronoi_structures.hpp): Copyright Andrii Sydorchuk
// 2010-2012, distributed under the Boost Software License, Version 1.0 (see
// http://www.boost.org/LICENSE_1_0.txt).

#include "engine/geometry/NodePool.hpp"

#include <boost/polygon/detail/voronoi_ctypes.hpp>
#include <boost/polygon/detail/voronoi_predicates.hpp>
#include <boost/polygon/detail/voronoi_structures.hpp>

#include <algorithm>
#include <cstddef>
#include <list>
#include <map>
#include <queue>
#include <utility>
#include <vector>

namespace Plyvex {

namespace voronoi_sweep {

// Circle events in a list, so that an event's place stays put while it is
// deactivated, ordered by a priority queue of the list's iterators.
template <typename T, typename Predicate>
class OrderedQueue {
public:
    OrderedQueue() : m_list(NodePoolAllocator<T>(m_pool)) {}
    OrderedQueue(const OrderedQueue&) = delete;
    OrderedQueue& operator=(const OrderedQueue&) = delete;

    bool empty() const { return m_queue.empty(); }
    const T& top() const { return *m_queue.top(); }
    void pop() {
        const ListIterator it = m_queue.top();
        m_queue.pop();
        m_list.erase(it);
    }
    T& push(const T& e) {
        m_list.push_front(e);
        m_queue.push(m_list.begin());
        return m_list.front();
    }

private:
    using List = std::list<T, NodePoolAllocator<T>>;
    using ListIterator = typename List::iterator;
    struct Comparison {
        bool operator()(const ListIterator& it1, const ListIterator& it2) const {
            return cmp(*it1, *it2);
        }
        Predicate cmp;
    };

    // Before the list: its nodes go back to the pool.
    NodePool m_pool;
    std::priority_queue<ListIterator, std::vector<ListIterator>, Comparison> m_queue;
    List m_list;
};

} // namespace voronoi_sweep

// Segments are added one by one (boost::polygon::insert takes this type as it
// takes Boost's builder), then construct fills the diagram. CTT and VP are
// the coordinate traits and the predicates, as for Boost's builder.
template <typename T, typename CTT, typename VP>
class VoronoiSweep {
public:
    using int_type = typename CTT::int_type;
    using fpt_type = typename CTT::fpt_type;

    VoronoiSweep()
        : m_beach_line(NodeComparer(), NodePoolAllocator<BeachLineEntry>(m_beach_pool)) {}
    VoronoiSweep(const VoronoiSweep&) = delete;
    VoronoiSweep& operator=(const VoronoiSweep&) = delete;

    // Each segment creates three site events: its start point, its end point
    // and the segment itself, defined by its start point.
    std::size_t insert_segment(const int_type& x1, const int_type& y1, const int_type& x2,
                               const int_type& y2) {
        PointType p1(x1, y1);
        m_site_events.push_back(SiteEvent(p1));
        m_site_events.back().initial_index(m_index);
        m_site_events.back().source_category(boost::polygon::SOURCE_CATEGORY_SEGMENT_START_POINT);

        PointType p2(x2, y2);
        m_site_events.push_back(SiteEvent(p2));
        m_site_events.back().initial_index(m_index);
        m_site_events.back().source_category(boost::polygon::SOURCE_CATEGORY_SEGMENT_END_POINT);

        if (m_point_comparison(p1, p2)) {
            m_site_events.push_back(SiteEvent(p1, p2));
            m_site_events.back().source_category(boost::polygon::SOURCE_CATEGORY_INITIAL_SEGMENT);
        } else {
            m_site_events.push_back(SiteEvent(p2, p1));
            m_site_events.back().source_category(boost::polygon::SOURCE_CATEGORY_REVERSE_SEGMENT);
        }
        m_site_events.back().initial_index(m_index);
        return m_index++;
    }

    // Runs the sweep line and fills the output.
    template <typename OUTPUT>
    void construct(OUTPUT* output) {
        output->_reserve(m_site_events.size());
        init_sites_queue();
        init_beach_line(output);

        // The algorithm stops when there are no events to process.
        EventComparison event_comparison;
        while (!m_circle_events.empty() || !(m_site_event_iterator == m_site_events.end())) {
            if (m_circle_events.empty()) {
                process_site_event(output);
            } else if (m_site_event_iterator == m_site_events.end()) {
                process_circle_event(output);
            } else {
                if (event_comparison(*m_site_event_iterator, m_circle_events.top().first))
                    process_site_event(output);
                else
                    process_circle_event(output);
            }
            while (!m_circle_events.empty() && !m_circle_events.top().first.is_active())
                m_circle_events.pop();
        }
        m_beach_line.clear();

        output->_build();
    }

private:
    using PointType = boost::polygon::detail::point_2d<int_type>;
    using SiteEvent = boost::polygon::detail::site_event<int_type>;
    using SiteEventIterator = typename std::vector<SiteEvent>::const_iterator;
    using CircleEvent = boost::polygon::detail::circle_event<fpt_type>;
    using PointComparison = typename VP::template point_comparison_predicate<PointType>;
    using EventComparison =
        typename VP::template event_comparison_predicate<SiteEvent, CircleEvent>;
    using CircleFormation =
        typename VP::template circle_formation_predicate<SiteEvent, CircleEvent>;
    using EdgeType = void;
    using Key = boost::polygon::detail::beach_line_node_key<SiteEvent>;
    using Value = boost::polygon::detail::beach_line_node_data<EdgeType, CircleEvent>;
    using NodeComparer = typename VP::template node_comparison_predicate<Key>;
    using BeachLineEntry = std::pair<const Key, Value>;
    using BeachLine = std::map<Key, Value, NodeComparer, NodePoolAllocator<BeachLineEntry>>;
    using BeachLineIterator = typename BeachLine::iterator;
    using Event = std::pair<CircleEvent, BeachLineIterator>;
    struct EventOrder {
        bool operator()(const Event& lhs, const Event& rhs) const {
            return predicate(rhs.first, lhs.first);
        }
        EventComparison predicate;
    };
    using CircleEventQueue = voronoi_sweep::OrderedQueue<Event, EventOrder>;
    using EndPoint = std::pair<PointType, BeachLineIterator>;

    void init_sites_queue() {
        std::sort(m_site_events.begin(), m_site_events.end(), EventComparison());
        m_site_events.erase(std::unique(m_site_events.begin(), m_site_events.end()),
                            m_site_events.end());
        for (std::size_t cur = 0; cur < m_site_events.size(); ++cur)
            m_site_events[cur].sorted_index(cur);
        m_site_event_iterator = m_site_events.begin();
    }

    template <typename OUTPUT>
    void init_beach_line(OUTPUT* output) {
        if (m_site_events.empty())
            return;
        if (m_site_events.size() == 1) {
            // A single site.
            output->_process_single_site(m_site_events[0]);
            ++m_site_event_iterator;
        } else {
            int skip = 0;
            while (
                m_site_event_iterator != m_site_events.end() &&
                VP::is_vertical(m_site_event_iterator->point0(), m_site_events.begin()->point0()) &&
                VP::is_vertical(*m_site_event_iterator)) {
                ++m_site_event_iterator;
                ++skip;
            }
            if (skip == 1)
                init_beach_line_default(output);
            else
                init_beach_line_collinear_sites(output);
        }
    }

    // The beach line with the first two sites; the first is always a point.
    template <typename OUTPUT>
    void init_beach_line_default(OUTPUT* output) {
        SiteEventIterator it_first = m_site_events.begin();
        SiteEventIterator it_second = m_site_events.begin();
        ++it_second;
        insert_new_arc(*it_first, *it_first, *it_second, m_beach_line.end(), output);
        // The second site was already processed.
        ++m_site_event_iterator;
    }

    // The beach line with collinear vertical sites.
    template <typename OUTPUT>
    void init_beach_line_collinear_sites(OUTPUT* output) {
        SiteEventIterator it_first = m_site_events.begin();
        SiteEventIterator it_second = m_site_events.begin();
        ++it_second;
        while (it_second != m_site_event_iterator) {
            Key new_node(*it_first, *it_second);
            EdgeType* edge = output->_insert_new_edge(*it_first, *it_second).first;
            m_beach_line.insert(m_beach_line.end(), std::pair<Key, Value>(new_node, Value(edge)));
            ++it_first;
            ++it_second;
        }
    }

    void deactivate_circle_event(Value* value) {
        if (value->circle_event()) {
            value->circle_event()->deactivate();
            value->circle_event(nullptr);
        }
    }

    template <typename OUTPUT>
    void process_site_event(OUTPUT* output) {
        SiteEvent site_event = *m_site_event_iterator;
        SiteEventIterator last = m_site_event_iterator + 1;

        // A new site at the end point of a segment removes the temporary
        // nodes of that segment from the beach line.
        if (!site_event.is_segment()) {
            while (!m_end_points.empty() && m_end_points.top().first == site_event.point0()) {
                BeachLineIterator b_it = m_end_points.top().second;
                m_end_points.pop();
                m_beach_line.erase(b_it);
            }
        } else {
            while (last != m_site_events.end() && last->is_segment() &&
                   last->point0() == site_event.point0())
                ++last;
        }

        // The node whose left arc lies above the new site point.
        Key new_key(*m_site_event_iterator);
        BeachLineIterator right_it = m_beach_line.lower_bound(new_key);

        for (; m_site_event_iterator != last; ++m_site_event_iterator) {
            site_event = *m_site_event_iterator;
            BeachLineIterator left_it = right_it;

            // For any two neighbouring nodes the second site of the first node
            // is the first site of the second.
            if (right_it == m_beach_line.end()) {
                // The arc above is the second arc of the last node.
                --left_it;
                const SiteEvent& site_arc = left_it->first.right_site();
                right_it = insert_new_arc(site_arc, site_arc, site_event, right_it, output);
                // Only the new bisector and the one on its left can form a
                // circle event.
                activate_circle_event(left_it->first.left_site(), left_it->first.right_site(),
                                      site_event, right_it);
            } else if (right_it == m_beach_line.begin()) {
                // The arc above is the first site of the first node.
                const SiteEvent& site_arc = right_it->first.left_site();
                left_it = insert_new_arc(site_arc, site_arc, site_event, right_it, output);
                if (site_event.is_segment())
                    site_event.inverse();
                // Only the new bisector and the one on its right can form a
                // circle event.
                activate_circle_event(site_event, right_it->first.left_site(),
                                      right_it->first.right_site(), right_it);
                right_it = left_it;
            } else {
                // The arc above is neither the first nor the last site.
                const SiteEvent& site_arc2 = right_it->first.left_site();
                const SiteEvent& site3 = right_it->first.right_site();
                deactivate_circle_event(&right_it->second);
                --left_it;
                const SiteEvent& site_arc1 = left_it->first.right_site();
                const SiteEvent& site1 = left_it->first.left_site();
                BeachLineIterator new_node_it =
                    insert_new_arc(site_arc1, site_arc2, site_event, right_it, output);
                // Up to two circle events, with the bisector on the left and
                // the one on the right.
                activate_circle_event(site1, site_arc1, site_event, new_node_it);
                if (site_event.is_segment())
                    site_event.inverse();
                activate_circle_event(site_event, site_arc2, site3, right_it);
                right_it = new_node_it;
            }
        }
    }

    // A circle event is made of three consecutive sites A, B, C forming the
    // bisectors (A, B) and (B, C): they are replaced by (A, C). The beach line
    // compares correctly only when one of the nodes is new, so (B, C) is
    // removed and (A, B) changed into (A, C) in place, keeping the map's order.
    template <typename OUTPUT>
    void process_circle_event(OUTPUT* output) {
        const Event& e = m_circle_events.top();
        const CircleEvent& circle_event = e.first;
        BeachLineIterator it_first = e.second;
        BeachLineIterator it_last = it_first;

        SiteEvent site3 = it_first->first.right_site();
        // The half-edge of the second bisector, (B, C).
        EdgeType* bisector2 = it_first->second.edge();
        // The half-edge of the first bisector, (A, B).
        --it_first;
        EdgeType* bisector1 = it_first->second.edge();
        SiteEvent site1 = it_first->first.left_site();

        if (!site1.is_segment() && site3.is_segment() && site3.point1() == site1.point0())
            site3.inverse();

        const_cast<Key&>(it_first->first).right_site(site3);
        it_first->second.edge(
            output->_insert_new_edge(site1, site3, circle_event, bisector1, bisector2).first);

        m_beach_line.erase(it_last);
        it_last = it_first;

        m_circle_events.pop();

        // New triplets with the neighbouring arcs on the left and on the right.
        if (it_first != m_beach_line.begin()) {
            deactivate_circle_event(&it_first->second);
            --it_first;
            const SiteEvent& site_l1 = it_first->first.left_site();
            activate_circle_event(site_l1, site1, site3, it_last);
        }
        ++it_last;
        if (it_last != m_beach_line.end()) {
            deactivate_circle_event(&it_last->second);
            const SiteEvent& site_r1 = it_last->first.right_site();
            activate_circle_event(site1, site3, site_r1, it_last);
        }
    }

    // Two new bisectors of opposite directions, and a temporary one along a
    // segment until its end point is reached.
    template <typename OUTPUT>
    BeachLineIterator insert_new_arc(const SiteEvent& site_arc1, const SiteEvent& site_arc2,
                                     const SiteEvent& site_event, BeachLineIterator position,
                                     OUTPUT* output) {
        Key new_left_node(site_arc1, site_event);
        Key new_right_node(site_event, site_arc2);
        if (site_event.is_segment())
            new_right_node.left_site().inverse();

        std::pair<EdgeType*, EdgeType*> edges = output->_insert_new_edge(site_arc2, site_event);
        position = m_beach_line.insert(
            position, typename BeachLine::value_type(new_right_node, Value(edges.second)));

        if (site_event.is_segment()) {
            Key new_node(site_event, site_event);
            new_node.right_site().inverse();
            position = m_beach_line.insert(
                position, typename BeachLine::value_type(new_node, Value(nullptr)));
            m_end_points.push(std::make_pair(site_event.point1(), position));
        }

        position = m_beach_line.insert(
            position, typename BeachLine::value_type(new_left_node, Value(edges.first)));
        return position;
    }

    // Queues the circle event of three sites, if they form one; bisector_node
    // is the (site2, site3) bisector.
    void activate_circle_event(const SiteEvent& site1, const SiteEvent& site2,
                               const SiteEvent& site3, BeachLineIterator bisector_node) {
        CircleEvent c_event;
        if (m_circle_formation(site1, site2, site3, c_event)) {
            Event& e = m_circle_events.push(
                std::pair<CircleEvent, BeachLineIterator>(c_event, bisector_node));
            bisector_node->second.circle_event(&e.first);
        }
    }

    struct EndPointComparison {
        bool operator()(const EndPoint& end1, const EndPoint& end2) const {
            return point_comparison(end2.first, end1.first);
        }
        PointComparison point_comparison;
    };

    PointComparison m_point_comparison;
    std::vector<SiteEvent> m_site_events;
    SiteEventIterator m_site_event_iterator;
    std::priority_queue<EndPoint, std::vector<EndPoint>, EndPointComparison> m_end_points;
    CircleEventQueue m_circle_events;
    // Before the beach line: its nodes go back to the pool.
    NodePool m_beach_pool;
    BeachLine m_beach_line;
    CircleFormation m_circle_formation;
    std::size_t m_index = 0;
};

} // namespace Plyvex
