#pragma once
// Thin views on one Clipper path, and an owning polygon built on them. The
// resin slicer and the contour helpers pass outlines around as these.

#include <cstddef>
#include <cstdint>
#include <polyclipping/clipper.hpp>

namespace facetweave {

class ConstPolygonRef {
public:
    explicit ConstPolygonRef(const ClipperLib::Path& path) : path_(&path) {}
    ConstPolygonRef(const ConstPolygonRef&) = default;
    ConstPolygonRef& operator=(const ConstPolygonRef&) = default;
    virtual ~ConstPolygonRef() = default;

    std::size_t size() const { return path_->size(); }
    bool empty() const { return path_->empty(); }
    const ClipperLib::IntPoint& operator[](std::size_t i) const { return (*path_)[i]; }
    ClipperLib::Path::const_iterator begin() const { return path_->begin(); }
    ClipperLib::Path::const_iterator end() const { return path_->end(); }
    const ClipperLib::Path& path() const { return *path_; }

private:
    const ClipperLib::Path* path_;
};

class PolygonRef : public ConstPolygonRef {
public:
    explicit PolygonRef(ClipperLib::Path& path) : ConstPolygonRef(path), mutable_(&path) {}

    using ConstPolygonRef::operator[];
    ClipperLib::IntPoint& operator[](std::size_t i) { return (*mutable_)[i]; }
    void add(const ClipperLib::IntPoint& p) { mutable_->push_back(p); }
    void clear() { mutable_->clear(); }
    ClipperLib::Path& path() { return *mutable_; }
    // Drops, in place, corners that lie within 20 units of the line through
    // their kept neighbours, or whose two segments are both shorter than the
    // minimum while they deviate no more than allowed. The path never gains
    // points; fewer than 3 points leave it empty, exactly 3 leave it as it is.
    // Arguments are squared lengths in path units. (Resin area.)
    void simplify(std::int64_t minSegmentLengthSq, std::int64_t maxDeviationSq);
    using ConstPolygonRef::path;

private:
    ClipperLib::Path* mutable_;
};

// Owns its path; the inherited reference designates it. The path is held
// behind the bases so that it must be declared through a holder constructed
// first.
namespace detail {
struct OwnedPath {
    ClipperLib::Path owned;
};
} // namespace detail

class Polygon : private detail::OwnedPath, public PolygonRef {
public:
    Polygon() : OwnedPath{}, PolygonRef(owned) {}
    explicit Polygon(ClipperLib::Path path) : OwnedPath{std::move(path)}, PolygonRef(owned) {}
    Polygon(const Polygon& other) : OwnedPath{other.owned}, PolygonRef(owned) {}
    Polygon& operator=(const Polygon& other) {
        owned = other.owned;
        return *this;
    }
    ~Polygon() override = default;
};

// A list of paths handed out element by element as references.
class Polygons {
public:
    Polygons() = default;
    explicit Polygons(ClipperLib::Paths paths) : paths_(std::move(paths)) {}

    std::size_t size() const { return paths_.size(); }
    bool empty() const { return paths_.empty(); }
    PolygonRef operator[](std::size_t i) { return PolygonRef(paths_[i]); }
    ConstPolygonRef operator[](std::size_t i) const { return ConstPolygonRef(paths_[i]); }
    void add(ConstPolygonRef polygon) { paths_.push_back(polygon.path()); }
    void add(ClipperLib::Path path) { paths_.push_back(std::move(path)); }
    const ClipperLib::Paths& paths() const { return paths_; }
    ClipperLib::Paths& paths() { return paths_; }

private:
    ClipperLib::Paths paths_;
};

} // namespace facetweave
