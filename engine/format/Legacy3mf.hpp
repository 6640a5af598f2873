#pragma once

// Entry points of the legacy 3MF layout: saving a model in it, loading such a
// file, telling it apart from the project layout, and installing the loader
// and the probe as the model's legacy project readers.

#include <string>

namespace Plyvex {

class DynamicPrintConfig;
class Model;
class SubstitutionLog;
struct ThumbnailData;

// Writes `model` (and `config` as the print configuration entry, when given)
// to `path` in the legacy layout. `full_source_paths` writes each volume's
// whole source path instead of its file name; `zip64` sizes the model entry
// for more than 4 GiB. Numbers are written in the "C" locale. On failure the
// partly written file is deleted, the reasons are logged and false returned.
bool store_legacy_3mf(const std::string& path, const Model* model, const DynamicPrintConfig* config,
                      bool full_source_paths, const ThumbnailData* thumbnail, bool zip64);

// Reads a legacy-layout file into `model`. `config` is not filled from the
// archive; only legacy keys in it are fixed up. With `check_version` a file of
// a newer format version is refused. Returns false (reasons logged) for a
// file that cannot be read; throws FileIOError (or version_error) for
// malformed XML and newer format or paint versions. On failure the model
// keeps the objects read so far.
bool load_legacy_3mf(const std::string& path, DynamicPrintConfig& config,
                     SubstitutionLog& substitutions, Model* model, bool check_version);

// Copies "elefant_foot_compensation" into a missing "brim_object_gap".
void apply_legacy_config_fixes(unsigned version, DynamicPrintConfig& config);

// Decides whether a ".3mf" file is a legacy archive written by the other
// application the reader accepts. Never throws: any problem answers false.
struct Legacy3mfProbe {
    bool legacy = false;
    bool inside_application = false;

    bool is_legacy_layout(const std::string& path);
};

// Installs the probe and the loader into the model's project readers, keeping
// the other readers already installed. Safe to call more than once.
void install_legacy_3mf_readers();

} // namespace Plyvex
