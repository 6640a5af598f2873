#pragma once
// Debug drawings of scaled integer geometry as SVG (or SVG inside an HTML page
// when the file name ends in "html"), all in one Inkscape layer.

#include <cstdint>
#include <cstdio>
#include <polyclipping/clipper.hpp>
#include <string>

#include "facetweave/AABB.h"
#include "facetweave/PolygonRef.h"

namespace facetweave {

enum class SvgColorName : std::int32_t {
    Black = 0,
    White,
    Gray,
    Red,
    Blue,
    Green,
    Orange,
    Magenta,
    Yellow,
    Rainbow, // writePolygon colours each segment by its position
    None,
};

struct SvgColor {
    bool named = true;
    SvgColorName name = SvgColorName::Black;
    std::int32_t red = 0;
    std::int32_t green = 0;
    std::int32_t blue = 0;

    SvgColor() = default;
    SvgColor(SvgColorName n) : name(n) {} // NOLINT: colours are passed by name
    SvgColor(std::int32_t r, std::int32_t g, std::int32_t b)
        : named(false), red(r), green(g), blue(b) {}
};

class SvgWriter {
public:
    // Opens (replacing) the file and writes the head. A file that cannot be
    // opened leaves the writer closed: drawing calls then write nothing.
    SvgWriter(const std::string& fileName, const AABB& box, double scale,
              SvgColor background = SvgColorName::None);
    ~SvgWriter();
    SvgWriter(const SvgWriter&) = delete;
    SvgWriter& operator=(const SvgWriter&) = delete;

    bool isOpen() const { return file_ != nullptr; }

    static std::string colorText(const SvgColor& color);
    static std::string colorName(SvgColorName name);

    void writeLine(const ClipperLib::IntPoint& a, const ClipperLib::IntPoint& b, SvgColor color,
                   float width);
    void writePoint(const ClipperLib::IntPoint& p, bool withCoordinates, int radius,
                    SvgColor color);
    void writePoints(const ClipperLib::Paths& paths, bool withCoordinates, int radius,
                     SvgColor color);
    void writePolygon(ConstPolygonRef path, SvgColor color, float width);
    void writePolygons(const ClipperLib::Paths& paths, SvgColor color, float width);

private:
    float mapX(ClipperLib::cInt x) const;
    float mapY(ClipperLib::cInt y) const;

    std::FILE* file_ = nullptr;
    AABB box_;
    double scale_;
    std::size_t layer_ = 1;
    bool html_ = false;
};

} // namespace facetweave
