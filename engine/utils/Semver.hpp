#pragma once

#include <cstdint>

namespace Plyvex {

// A parsed semantic version. The two texts are allocated with the C allocator
// and owned by the record: release them with semver_release.
struct SemverRecord {
    int32_t major = 0;
    int32_t minor = 0;
    int32_t patch = 0;
    char* metadata = nullptr;   // after the first '+'
    char* prerelease = nullptr; // after the first '-' before any '+'
};

// 0 on success, -1 on failure. Two to four numeric components; a fourth one
// folds into the patch as patch * 100 + fourth. On failure the record keeps
// what was read so far.
int semantic_version_parse(const char* text, SemverRecord* record);

// Cuts the text at the first delimiter and returns an allocated copy of what
// followed it, or nullptr when the delimiter is absent.
char* semver_cut_at(char* text, char delimiter);

// -1, 0 or 1; metadata is never compared.
int semver_ordering(const SemverRecord& a, const SemverRecord& b);
int semver_prerelease_ordering(const SemverRecord& a, const SemverRecord& b);

void semver_clone(SemverRecord* destination, const SemverRecord& source);
void semver_release(SemverRecord& record);

} // namespace Plyvex
