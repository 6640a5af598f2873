#pragma once

// The small text routines the project model reader and writer share:
// attribute lookups on Expat's attribute arrays, unit names, the 12-number
// transform text, UUID digits and the per-face property text.

#include "engine/geometry/Transform3d.hpp"
#include "engine/geometry/Vec.hpp"
#include "engine/model/FacetsAnnotation.hpp"
#include "engine/model/IndexedMesh.hpp"

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>

namespace Plyvex {

// The value of the first attribute named exactly `name` in Expat's flat
// name/value array of `count` pointers (0 or an odd count: no attributes);
// nullptr when absent. A null-terminated array may pass count -1.
const char* xml_attribute_value(const char** attributes, int count, const char* name);
// The value as text; empty when absent.
std::string xml_attribute_text(const char** attributes, int count, const char* name);
// Optionally signed decimal integer read from the first character up to the
// first non-digit; 0 when absent, empty or without digits. Values beyond the
// 32-bit range saturate at its ends.
int32_t xml_attribute_int(const char** attributes, int count, const char* name);
// The value as a single-precision number with '.' whatever the locale; reading
// stops at the first character that cannot continue the number; 0 when absent
// or no number can be read (a leading blank included).
float xml_attribute_float(const char** attributes, int count, const char* name);

// A "transform" attribute: 12 numbers separated by single spaces, column by
// column (m00 m10 m20 m01 ... m23), into an affine matrix; any other count,
// the empty text included, gives the identity. Locale-independent.
Transform3d transform3d_from_3mf_attribute(std::string_view text);
// Why a placement read from a file cannot be used ("it is not finite"), or
// empty: a NaN or infinite entry would only fail far later, in the slice.
std::string transform3d_fault(const Transform3d& transform);
// Writes m00 m10 m20 m01 m11 m21 m02 m12 m22 m03 m13 m23 separated by single
// spaces with the stream's current number formatting.
void write_3mf_transform(std::ostream& out, const Transform3d& transform);

// Millimetres per unit: "micron" 0.001, "centimeter" 10, "inch" 25.4, "foot"
// 304.8, "meter" 1000, anything else 1 (case-sensitive).
float unit_scale_to_mm(std::string_view unit);
// Three numbers separated by runs of spaces; any other count (a leading or
// trailing space makes an empty piece) gives (0, 0, 0). Locale-independent.
Vec3d parse_vec3_text(std::string_view text);

// Decimal integer appended without the locale.
void append_xml_int(std::string& out, int64_t value);
// "%.9g" of the float promoted to double appended without the locale.
void append_xml_float9(std::string& out, float value);

// ` name="<hex>"` for the triangle's paint; nothing when it has none.
void append_paint_attribute(std::string& out, const char* name, const FacetsAnnotation& paint,
                            int triangle);

// Exactly eight lowercase hexadecimal digits of the value's 32 bits.
std::string hex8(int32_t value);
void write_hex8(std::ostream& out, int32_t value);

// A face property as written in the "face_property" attribute: the kind in
// decimal and, when the value is not 0, a blank and the value as "%f"; empty
// for a kind outside 1 to 3.
std::string face_property_text(const FaceAttribute& property);
// The reverse: kind = leading integer (outside 1..3: kind 0, value 0), value
// = the number after the first blank (0 when none).
FaceAttribute face_property_from_text(std::string_view text);

} // namespace Plyvex
