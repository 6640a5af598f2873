/*
 * Reads and writes numbers and length-prefixed strings as little-endian bytes, whatever the byte
 * order of the host. The reader measures at construction how many bytes are left and holds each
 * request against that number before it touches the stream. Its typed reads all end in read_bytes,
 * which refuses once a failure is recorded, so a caller may make several reads and check the last
 * result. The writer reports nothing itself; errors stay in the state of the output stream.
 */
#include "engine_api/BinaryStream.hpp"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <type_traits>

namespace stratum {

namespace {

template <class T>
T from_little_endian(const unsigned char* bytes) {
    // Bits is 8 bytes wide for any size but 4, so another size has to be stopped here. The bytes
    // 01 02 00 00 give 1 + (2 << 8) = 513.
    static_assert(sizeof(T) == 4 || sizeof(T) == 8);
    using Bits = std::conditional_t<sizeof(T) == 4, uint32_t, uint64_t>;
    Bits bits = 0;
    for (size_t i = 0; i < sizeof(T); ++i)
        bits |= Bits(bytes[i]) << (8 * i);
    return std::bit_cast<T>(bits);
}

template <class T>
void to_little_endian(T value, unsigned char* bytes) {
    using Bits = std::conditional_t<sizeof(T) == 2, uint16_t,
                                    std::conditional_t<sizeof(T) == 4, uint32_t, uint64_t>>;
    const Bits bits = std::bit_cast<Bits>(value);
    for (size_t i = 0; i < sizeof(T); ++i)
        bytes[i] = static_cast<unsigned char>(bits >> (8 * i));
}

template <class T>
bool read_value(BinaryReader& reader, T& value) {
    unsigned char bytes[sizeof(T)];
    if (!reader.read_bytes(bytes, sizeof(T)))
        return false;
    // Reached only after a full read, so on failure the caller's value keeps what it held.
    value = from_little_endian<T>(bytes);
    return true;
}

template <class T>
void write_value(std::ostream& out, T value) {
    unsigned char bytes[sizeof(T)];
    to_little_endian(value, bytes);
    out.write(reinterpret_cast<const char*>(bytes), sizeof(T));
}

} // namespace

// Counts from the current position, so a stream already read in part works, and puts the position
// back afterwards. A stream that cannot seek leaves the reader failed from the start.
BinaryReader::BinaryReader(std::istream& in) : in_(in) {
    const std::istream::pos_type start = in_.tellg();
    if (start == std::istream::pos_type(-1)) {
        failed_ = true;
        return;
    }
    in_.seekg(0, std::ios::end);
    const std::istream::pos_type end = in_.tellg();
    in_.seekg(start);
    if (end == std::istream::pos_type(-1) || end < start || !in_) {
        failed_ = true;
        return;
    }
    remaining_ = static_cast<uint64_t>(end - start);
}

bool BinaryReader::read_bytes(void* data, size_t size) {
    // An oversized request consumes nothing, but it fails the reader for good, even if a smaller
    // one would still fit.
    if (failed_ || size > remaining_) {
        failed_ = true;
        return false;
    }
    if (size == 0)
        return true;
    in_.read(static_cast<char*>(data), static_cast<std::streamsize>(size));
    if (static_cast<size_t>(in_.gcount()) != size) {
        failed_ = true;
        return false;
    }
    remaining_ -= size;
    return true;
}

bool BinaryReader::read_i32(int32_t& value) {
    return read_value(*this, value);
}
bool BinaryReader::read_u32(uint32_t& value) {
    return read_value(*this, value);
}
bool BinaryReader::read_f32(float& value) {
    return read_value(*this, value);
}
bool BinaryReader::read_f64(double& value) {
    return read_value(*this, value);
}

bool BinaryReader::read_count(int32_t& count, size_t element_size) {
    if (!read_i32(count))
        return false;
    // Dividing avoids the overflow that count * element_size could run into. With 20 bytes left
    // and elements of 8, a count of 2 passes and 3 fails. An element size of 0 skips the upper
    // bound. The count is already written when it is refused, so callers must go by the return
    // value.
    if (count < 0 || (element_size != 0 && uint64_t(count) > remaining_ / element_size)) {
        failed_ = true;
        return false;
    }
    return true;
}

bool BinaryReader::read_string(std::string& text) {
    text.clear();
    int32_t length = 0;
    if (!read_i32(length))
        return false;
    if (length == 0)
        return true;
    // A negative length is as broken as one beyond the end.
    if (length < 0 || uint64_t(length) > remaining_) {
        failed_ = true;
        return false;
    }
    // Comes after the length check, so a broken length cannot ask for memory beyond what the
    // stream still holds.
    text.resize(size_t(length));
    return read_bytes(text.data(), text.size());
}

void BinaryWriter::write_i32(int32_t value) {
    write_value(out_, value);
}
void BinaryWriter::write_u32(uint32_t value) {
    write_value(out_, value);
}
void BinaryWriter::write_u16(uint16_t value) {
    write_value(out_, value);
}
void BinaryWriter::write_f32(float value) {
    write_value(out_, value);
}
void BinaryWriter::write_f64(double value) {
    write_value(out_, value);
}

void BinaryWriter::write_string(const std::string& text) {
    // Texts longer than a 32-bit length can say cannot be stored whole.
    const size_t size = std::min<size_t>(text.size(), std::numeric_limits<int32_t>::max());
    // The length is that of the cut text, so it matches the bytes that follow and the next value
    // is still read from the right place. No terminator is written.
    write_i32(static_cast<int32_t>(size));
    out_.write(text.data(), static_cast<std::streamsize>(size));
}

} // namespace stratum
