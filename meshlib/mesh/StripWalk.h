#pragma once
// Walking `tristrips` in either form, with the checks that keep a malformed
// strip list (bad counts, indices out of range) from being read past its end.

#include <vector>

namespace trimesh {

// True when the list is in the -1-terminated form.
inline bool stripsTerminated(const std::vector<int>& strips) {
    return !strips.empty() && strips.back() == -1;
}

// Calls fn(first index, vertex count) for each strip in list order.
// Returns false, without calling fn, when any strip is shorter than three
// vertices, a count runs past the end or an index is not a vertex.
template <class Fn>
bool forEachStrip(const std::vector<int>& strips, int vertexCount, Fn&& fn) {
    const int total = static_cast<int>(strips.size());
    auto walk = [&](auto&& visit) {
        if (stripsTerminated(strips)) {
            int start = 0;
            for (int i = 0; i < total; ++i) {
                if (strips[i] != -1)
                    continue;
                if (!visit(start, i - start))
                    return false;
                start = i + 1;
            }
            return true;
        }
        for (int i = 0; i < total;) {
            int n = strips[i];
            if (n < 3 || n > total - i - 1)
                return false;
            if (!visit(i + 1, n))
                return false;
            i += n + 1;
        }
        return true;
    };
    auto check = [&](int first, int n) {
        if (n < 3)
            return false;
        for (int j = first; j < first + n; ++j)
            if (strips[j] < 0 || strips[j] >= vertexCount)
                return false;
        return true;
    };
    if (!walk(check))
        return false;
    walk([&](int first, int n) {
        fn(strips.data() + first, n);
        return true;
    });
    return true;
}

} // namespace trimesh
