// A parsed SVG image: its linked lists are freed one link at a time.

#include "engine/model/SvgImage.hpp"

namespace Plyvex {

namespace {

// Detaches each next link before its owner goes, so a long list never
// recurses as deep as it is long.
template <class Link>
void free_links(std::unique_ptr<Link>& next) {
    std::unique_ptr<Link> rest = std::move(next);
    while (rest)
        rest = std::move(rest->next);
}

} // namespace

SvgPath::~SvgPath() {
    free_links(next);
}

SvgShape::~SvgShape() {
    free_links(next);
}

} // namespace Plyvex
