#pragma once

// The baseline of slice inputs: generate writes the input document as version
// 1 of its series, update as the next version, compare reads the newest
// version and compares it block by block ("model", "dynamic_print_config",
// "temp_param", "calib_param", "thumbnail"). Differences are printed on
// standard output as they are found; every failure leaves its report in
// "result.errtxt" of the compare-error directory, and a failed comparison also
// a copy of the current document there (<name>_compare.001.kvbl, once).
// JSON and file-system errors never leave a road: they are reported and the
// road fails.

#include "baseline/Baseline.hpp"
#include "baseline/BaselineDocument.hpp"

#include <string>
#include <vector>

namespace kvbaseline {

class BaselineTarnInput final : public Baseline {
public:
    using Baseline::Baseline;

    bool generate() override;
    bool compare() override;
    bool update() override;

    // Non-owning; the objects live for the run.
    void set_input_model(const Plyvex::Model* model) { m_inputs.model = model; }
    void set_input_config(const Plyvex::ConfigBase* config) { m_inputs.config = config; }
    void set_input_temp_param(const stratum::TempParams* params) { m_inputs.temp_param = params; }
    void set_input_calib_param(const Plyvex::Calib_Params* params) {
        m_inputs.calib_param = params;
    }
    void set_input_thumbnails(const std::vector<Plyvex::ThumbnailData>* thumbnails) {
        m_inputs.thumbnails = thumbnails;
    }

    void build_document(Json& document) const;
    // True when every block matches; writes the report otherwise.
    bool compare_document(const Json& baseline);
    // Writes "result.errtxt" (the message and a line feed) and, with `dump`,
    // the current document as <name>_compare.001.kvbl unless that exists.
    void report_failure(const std::string& message, bool dump);

private:
    bool write_version(const std::string& directory, const std::string& name, int version) const;

    BaselineInputs m_inputs;
};

// Writes the document in the baseline file format: 4-space indentation and a
// line feed. False when the file cannot be written.
bool write_baseline_file(const std::string& path, const Json& document);

} // namespace kvbaseline
