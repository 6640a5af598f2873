/*
 * Streams lines, circles and labels to an SVG drawing, or to one wrapped in an HTML page, for as
 * long as the writer object lives. The constructor opens the file and writes everything up to an
 * open layer group, the drawing calls append elements in call order, and the destructor closes the
 * tags and the file. Points come in integer units and pass through mapX and mapY. If the file
 * cannot be opened, file_ stays null and drawing does nothing.
 */
#include "facetweave/SvgWriter.h"

namespace facetweave {

SvgWriter::SvgWriter(const std::string& fileName, const AABB& box, double scale,
                     SvgColor background)
    : box_(box), scale_(scale) {
    // Only the last four characters count, in lower case and without the dot; other names get the
    // XML header.
    html_ = fileName.size() >= 4 && fileName.compare(fileName.size() - 4, 4, "html") == 0;
    file_ = std::fopen(fileName.c_str(), "w");
    if (file_ == nullptr) {
        return;
    }
    if (html_) {
        std::fprintf(file_, "<!DOCTYPE html><html><body>\n");
    } else {
        std::fprintf(file_, "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\n");
    }
    std::fprintf(file_, "<svg \n");
    std::fprintf(file_, "   xmlns=\"http://www.w3.org/2000/svg\"\n");
    std::fprintf(file_, "   xmlns:inkscape=\"http://www.inkscape.org/namespaces/inkscape\"\n");
    std::fprintf(file_, "   height=\"%f\"\n", double(box_.max.Y - box_.min.Y) * scale_);
    std::fprintf(file_, "   width=\"%f\"\n", double(box_.max.X - box_.min.X) * scale_);
    std::fprintf(file_, "   version=\"1.1\">\n");
    std::fprintf(file_, "  <g\n");
    std::fprintf(file_, "    inkscape:groupmode=\"layer\"\n");
    std::fprintf(file_, "    inkscape:label=\"layer%zu\"\n", layer_);
    std::fprintf(file_, "    id=\"layer%zu\">\n", layer_);
    // A background of None leaves out the rectangle. Other colours are painted first, so that they
    // lie under the drawing.
    if (!(background.named && background.name == SvgColorName::None)) {
        std::fprintf(file_, "<rect width=\"100%%\" height=\"100%%\" fill=\"%s\"/>\n",
                     colorText(background).c_str());
    }
}

SvgWriter::~SvgWriter() {
    if (file_ == nullptr) {
        return;
    }
    std::fprintf(file_, "  </g>\n");
    std::fprintf(file_, "</svg>\n");
    if (html_) {
        std::fprintf(file_, "</body></html>");
    }
    std::fclose(file_);
}

std::string SvgWriter::colorName(SvgColorName name) {
    switch (name) {
    case SvgColorName::White:
        return "white";
    case SvgColorName::Gray:
        return "gray";
    case SvgColorName::Red:
        return "red";
    case SvgColorName::Blue:
        return "blue";
    case SvgColorName::Green:
        return "green";
    case SvgColorName::Orange:
        return "orange";
    case SvgColorName::Magenta:
        return "magenta";
    case SvgColorName::Yellow:
        return "yellow";
    case SvgColorName::None:
        return "none";
    // Rainbow lands here as well, so outside writePolygon it is drawn black.
    default:
        return "black";
    }
}

std::string SvgWriter::colorText(const SvgColor& color) {
    if (color.named) {
        return colorName(color.name);
    }
    return "rgb(" + std::to_string(color.red) + "," + std::to_string(color.green) + "," +
           std::to_string(color.blue) + ")";
}

// The subtraction is done in integers, before any rounding, and the box minimum lands on 0. With a
// minimum of 1000 and scale 0.1, 1500 maps to 50.
float SvgWriter::mapX(ClipperLib::cInt x) const {
    return static_cast<float>(double(x - box_.min.X) * scale_);
}

// Not flipped: the y axis of SVG points down, so larger y lies lower in the picture.
float SvgWriter::mapY(ClipperLib::cInt y) const {
    return static_cast<float>(double(y - box_.min.Y) * scale_);
}

// width is in output units and is not multiplied by the scale. Points outside the box are written
// as they are, not clipped.
void SvgWriter::writeLine(const ClipperLib::IntPoint& a, const ClipperLib::IntPoint& b,
                          SvgColor color, float width) {
    if (file_ == nullptr) {
        return;
    }
    std::fprintf(
        file_,
        "<line x1=\"%f\" y1=\"%f\" x2=\"%f\" y2=\"%f\" style=\"stroke:%s;stroke-width:%f\" "
        "/>\n",
        double(mapX(a.X)), double(mapY(a.Y)), double(mapX(b.X)), double(mapY(b.Y)),
        colorText(color).c_str(), double(width));
}

void SvgWriter::writePoint(const ClipperLib::IntPoint& p, bool withCoordinates, int radius,
                           SvgColor color) {
    if (file_ == nullptr) {
        return;
    }
    const std::string text = colorText(color);
    const double x = mapX(p.X);
    const double y = mapY(p.Y);
    std::fprintf(file_,
                 "<circle cx=\"%f\" cy=\"%f\" r=\"%d\" stroke=\"%s\" stroke-width=\"1\" "
                 "fill=\"%s\" />\n",
                 x, y, radius, text.c_str(), text.c_str());
    // The label sits at the mapped position but shows the input coordinates.
    if (withCoordinates) {
        std::fprintf(file_,
                     "<text x=\"%f\" y=\"%f\" style=\"font-size: 10px;\" "
                     "fill=\"black\">%lli,%lli</text>\n",
                     x, y, static_cast<long long>(p.X), static_cast<long long>(p.Y));
    }
}

void SvgWriter::writePoints(const ClipperLib::Paths& paths, bool withCoordinates, int radius,
                            SvgColor color) {
    for (const ClipperLib::Path& path : paths) {
        for (const ClipperLib::IntPoint& p : path) {
            writePoint(p, withCoordinates, radius, color);
        }
    }
}

namespace {

// Triangle wave over 0..255 with period 510.
int rainbowChannel(long long v) {
    // 255 stays 255, 256 gives 254 and 510 starts over at 0. v must not be negative, since the
    // remainder would be too.
    const long long m = v % 510;
    return static_cast<int>(m < 256 ? m : 510 - m);
}

} // namespace

void SvgWriter::writePolygon(ConstPolygonRef path, SvgColor color, float width) {
    if (file_ == nullptr || path.empty()) {
        return;
    }
    const auto n = static_cast<long long>(path.size());
    const bool rainbow = color.named && color.name == SvgColorName::Rainbow;
    for (long long k = 0; k < n; ++k) {
        // The first edge runs from the last point to the first, which closes the polygon.
        const ClipperLib::IntPoint& from = path[static_cast<std::size_t>(k == 0 ? n - 1 : k - 1)];
        const ClipperLib::IntPoint& to = path[static_cast<std::size_t>(k)];
        if (!rainbow) {
            writeLine(from, to, color, width);
            continue;
        }
        // Multiplying before dividing keeps the fraction k / n from being cut to 0. Red climbs
        // once along the outline while green and blue swing back and forth: with n = 10 and k = 3
        // the colour is 76, 179, 128.
        std::fprintf(file_,
                     "<line x1=\"%f\" y1=\"%f\" x2=\"%f\" y2=\"%f\" "
                     "style=\"stroke:rgb(%i,%i,%i);stroke-width:%f\" />\n",
                     double(mapX(from.X)), double(mapY(from.Y)), double(mapX(to.X)),
                     double(mapY(to.Y)), static_cast<int>((255 * k) / n),
                     rainbowChannel((2805 * k) / n), rainbowChannel((1275 * k) / n), double(width));
    }
}

// Each path starts its own colour run when color is Rainbow.
void SvgWriter::writePolygons(const ClipperLib::Paths& paths, SvgColor color, float width) {
    for (const ClipperLib::Path& path : paths) {
        writePolygon(ConstPolygonRef(path), color, width);
    }
}

} // namespace facetweave
