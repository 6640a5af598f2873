#pragma once

// Parallel loops that run every index even when a task group around them is being cancelled.
// A loop nested in such a group (a layer loop whose other body threw, the other branch of a
// parallel_invoke) otherwise returns early and without an error, with indices it never ran,
// and a table it built would be read half-filled. These run in a task group of their own, so
// that their caller always gets the whole result; an exception of their own bodies still
// reaches it.

#include <tbb/parallel_for.h>
#include <tbb/parallel_invoke.h>
#include <tbb/parallel_reduce.h>
#include <tbb/task_group.h>

#include <utility>

namespace Plyvex {

template <class Range, class Body>
void parallel_for_whole(const Range& range, const Body& body) {
    tbb::task_group_context own(tbb::task_group_context::isolated);
    tbb::parallel_for(range, body, own);
}

template <class Index, class Body>
void parallel_for_whole(Index first, Index last, const Body& body) {
    tbb::task_group_context own(tbb::task_group_context::isolated);
    tbb::parallel_for(first, last, body, own);
}

template <class Range, class Value, class Body, class Join>
Value parallel_reduce_whole(const Range& range, const Value& identity, const Body& body,
                            const Join& join) {
    tbb::task_group_context own(tbb::task_group_context::isolated);
    return tbb::parallel_reduce(range, identity, body, join, own);
}

template <class... Functions>
void parallel_invoke_whole(Functions&&... functions) {
    tbb::task_group_context own(tbb::task_group_context::isolated);
    tbb::parallel_invoke(std::forward<Functions>(functions)..., own);
}

} // namespace Plyvex
