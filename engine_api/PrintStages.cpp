#include "engine_api/PrintStages.hpp"

#include <stratum/VxSliceException.h>

#include "engine/config/OptionRanges.hpp"
#include "engine/model/ModelObject.hpp"
#include "engine/print/PrintObject.hpp"

#include <utility>

namespace stratum {

namespace {

// The validation error as the host's user reads it: which object, which setting.
std::string validation_failure_text(const Plyvex::ValidationResult& error,
                                    const Plyvex::PrintObject* object) {
    std::string text = error.message;
    while (!text.empty() && text.back() == '\n')
        text.pop_back();
    if (object && object->model_object() &&
        text.find(object->model_object()->name) == std::string::npos)
        text = "Object \"" + object->model_object()->name + "\": " + text;
    if (!error.opt_key.empty() && text.find(error.opt_key) == std::string::npos)
        text += " (setting " + error.opt_key + ")";
    return text;
}

} // namespace

void refuse_settings_out_of_range(const Plyvex::DynamicPrintConfig& config) {
    if (const auto error = Plyvex::first_option_out_of_range(config))
        throw VxSliceException(error->message, 0);
}

std::vector<std::string> validate_print(Plyvex::Print& print) {
    Plyvex::ValidationResult warning;
    Plyvex::Polygons collisions;
    std::vector<std::pair<Plyvex::Polygon, float>> heights;
    const Plyvex::ValidationResult error = print.validate(&warning, &collisions, &heights);
    // What cannot be printed is not sliced: a print off the bed or past the
    // printer's height would be a wasted print, or a crash of the machine.
    if (!error.empty()) {
        const auto* object = dynamic_cast<const Plyvex::PrintObject*>(error.object);
        const uint64_t model_object =
            object && object->model_object() ? object->model_object()->id() : 0;
        throw VxSliceException(validation_failure_text(error, object), model_object);
    }
    std::vector<std::string> warnings;
    if (!warning.empty())
        warnings.push_back(warning.message);
    return warnings;
}

void process_print(Plyvex::Print& print) {
    print.process(nullptr, false);
}

} // namespace stratum
