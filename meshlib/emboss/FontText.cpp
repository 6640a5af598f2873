// The one-line text form of a text mesh object: outlines and placement in
// the C locale with three decimals; the reader rebuilds the meshes.
#include <locale>
#include <sstream>

#include "facetweave/FontMesh.h"

namespace facetweave {

namespace {

using trimesh::vec3;

// Takes its number format and locale from the stream, which getDataToString prepares.
void writeVec(std::ostream& out, const vec3& v) {
    out << v[0] << ',' << v[1] << ',' << v[2];
}

// Each element ends with "#" and the list with ";", so an empty list still writes its field and
// later fields keep their number.
void writeVecList(std::ostream& out, const std::vector<vec3>& list) {
    for (const vec3& v : list) {
        writeVec(out, v);
        out << '#';
    }
    out << ';';
}

// The pieces of text between separators; a trailing separator adds no empty
// piece (and an empty text gives none), as stream splitting does.
std::vector<std::string> splitPieces(const std::string& text, char separator) {
    std::vector<std::string> out;
    std::istringstream in(text);
    std::string piece;
    while (std::getline(in, piece, separator)) {
        out.push_back(piece);
    }
    return out;
}

// Reads the number at the start of the piece and ignores what follows it. Empty, unreadable or
// overflowing text gives zero, so a damaged field raises no error.
template <class T>
T numberOf(const std::string& piece) {
    std::istringstream in(piece);
    in.imbue(std::locale::classic());
    T value{};
    if (!(in >> value)) {
        return T{};
    }
    return value;
}

// The first three numbers of a piece split at ","; false (v unchanged) when
// the piece holds fewer.
bool readVec(const std::string& piece, vec3& v) {
    const std::vector<std::string> parts = splitPieces(piece, ',');
    if (parts.size() < 3) {
        return false;
    }
    v = vec3(numberOf<float>(parts[0]), numberOf<float>(parts[1]), numberOf<float>(parts[2]));
    return true;
}

// Elements with fewer than three numbers are dropped, so the list can end up shorter than the
// glyph count; getFontMesh and placeWrapped therefore go by the shortest list.
void readVecList(const std::string& field, std::vector<vec3>& list) {
    list.clear();
    for (const std::string& element : splitPieces(field, '#')) {
        vec3 v;
        if (readVec(element, v)) {
            list.push_back(v);
        }
    }
}

// Undoes the nesting of the text form: "#" ends a glyph, "|" a contour, "$" a point.
// "0.000,0.000$1.000,0.000$|#" gives one glyph with one contour of two points. A lone "#" gives a
// glyph without contours, which keeps the glyph numbering intact.
OutlineGroups textFormOutlines(const std::string& field) {
    OutlineGroups glyphs;
    for (const std::string& glyphText : splitPieces(field, '#')) {
        auto& glyph = glyphs.emplace_back();
        for (const std::string& contourText : splitPieces(glyphText, '|')) {
            auto& contour = glyph.emplace_back();
            for (const std::string& pointText : splitPieces(contourText, '$')) {
                const std::vector<std::string> numbers = splitPieces(pointText, ',');
                if (numbers.size() >= 2) {
                    contour.emplace_back(numberOf<float>(numbers[0]), numberOf<float>(numbers[1]));
                }
            }
        }
    }
    return glyphs;
}

} // namespace

// Writes 13 fields in the order that readText expects by position, so a change here has to be
// matched there. Coordinates are rounded to three decimals: 0.0004 comes back as 0.
std::string FontMesh::getDataToString() const {
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out.setf(std::ios::fixed, std::ios::floatfield);
    out.precision(3);
    out << settings.height << ';' << settings.depth << ';' << settings.angle << ';';
    for (const auto& glyph : fontPolys) {
        for (const auto& contour : glyph) {
            for (const trimesh::vec2& p : contour) {
                out << p[0] << ',' << p[1] << '$';
            }
            out << '|';
        }
        out << '#';
    }
    out << ';' << settings.state << ';';
    writeVec(out, faceNormal);
    out << ';' << faceIndex << ';';
    writeVec(out, anchor);
    out << ';';
    writeVec(out, faceTo);
    out << ';';
    writeVec(out, up);
    out << ';';
    writeVecList(out, glyphFaceTo);
    writeVecList(out, glyphUp);
    writeVecList(out, glyphPositions);
    return out.str();
}

// Fields are applied in order and missing ones at the end leave their members alone, except that
// the outlines field also resets the placement.
void FontMesh::readText(const std::string& text) {
    // Only pieces ended by ";" are fields: a text without any holds none.
    std::vector<std::string> fields = splitPieces(text, ';');
    // Drops an unfinished last piece: "2.000;0.5" sets just the height.
    if (!text.empty() && text.back() != ';' && !fields.empty()) {
        fields.pop_back();
    }
    // Fields after the thirteenth are ignored.
    for (std::size_t i = 0; i < fields.size() && i < 13; ++i) {
        const std::string& field = fields[i];
        switch (i) {
        case 0:
            settings.height = numberOf<float>(field);
            break;
        case 1:
            settings.depth = numberOf<float>(field);
            break;
        case 2:
            settings.angle = numberOf<float>(field);
            break;
        case 3:
            fontPolys = textFormOutlines(field);
            // Needs the height from field 0. The reset clears the facing, anchor, face number and
            // glyph lists, so the fields holding them have to come after this one.
            CreateFontMesh(fontPolys, vec3(0, 0, -1), vec3(0, -1, 0), true, true);
            break;
        case 4:
            settings.state = numberOf<std::int32_t>(field);
            break;
        case 5:
            readVec(field, faceNormal);
            break;
        case 6:
            faceIndex = numberOf<std::int32_t>(field);
            break;
        case 7:
            readVec(field, anchor);
            break;
        case 8:
            readVec(field, faceTo);
            // The previous direction is not part of the text form, so it is set to zero.
            prevFaceTo = vec3();
            break;
        case 9:
            readVec(field, up);
            prevUp = vec3();
            break;
        case 10:
            readVecList(field, glyphFaceTo);
            break;
        case 11:
            readVecList(field, glyphUp);
            break;
        default:
            // Replaces the flat layout that CreateFontMesh stored, so wrapped text regains its
            // positions without the model.
            readVecList(field, glyphPositions);
            break;
        }
    }
}

} // namespace facetweave
