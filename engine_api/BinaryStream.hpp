#pragma once
// Little-endian reading and writing of the engine API's binary files (scene
// files, settings blobs). The reader treats its input as untrusted: every
// count and length is checked against the bytes left in the stream before
// anything is allocated for it.

#include <cstddef>
#include <cstdint>
#include <istream>
#include <ostream>
#include <string>

namespace stratum {

class BinaryReader {
public:
    // The bytes left are measured once, from the current position to the end.
    explicit BinaryReader(std::istream& in);

    // False (and the reader failed) once the input ends before the value.
    bool read_i32(int32_t& value);
    bool read_u32(uint32_t& value);
    bool read_f32(float& value);
    bool read_f64(double& value);
    bool read_bytes(void* data, size_t size);
    // A count of elements of `element_size` bytes each: false unless it is at
    // least 0 and that many elements fit in the bytes left.
    bool read_count(int32_t& count, size_t element_size);
    // A 32-bit length and that many bytes; a negative length fails the read.
    bool read_string(std::string& text);

    uint64_t remaining() const { return remaining_; }
    bool failed() const { return failed_; }

private:
    std::istream& in_;
    uint64_t remaining_ = 0;
    bool failed_ = false;
};

class BinaryWriter {
public:
    explicit BinaryWriter(std::ostream& out) : out_(out) {}

    void write_i32(int32_t value);
    void write_u32(uint32_t value);
    void write_u16(uint16_t value);
    void write_f32(float value);
    void write_f64(double value);
    // The length as a 32-bit count, then the bytes.
    void write_string(const std::string& text);

private:
    std::ostream& out_;
};

} // namespace stratum
