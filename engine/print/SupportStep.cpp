// The support step of a print object: support and raft from the generators
// the settings ask for, or, with neither, a check whether the object would
// need support, reported as a warning of the step.

#include "engine/print/Layer.hpp"
#include "engine/print/ObjectStepStages.hpp"
#include "engine/print/Print.hpp"
#include "engine/print/PrintObject.hpp"
#include "engine/print/SupportLayersWanted.hpp"
#include "engine/utils/LogLine.hpp"
#include "engine/utils/TranslateText.hpp"

#include <boost/format.hpp>

#include <chrono>
#include <iomanip>
#include <sstream>
#include <string>

namespace Plyvex {
namespace {

// A cantilever counts beyond 6 mm.
constexpr double cantilever_threshold = 6000000.;

enum SupportNecessity : int32_t {
    NoNeedSupport = 0,
    HasFloatingRegions = 1,
    HasCantilever = 2,
    LargeOverhang = 3,
};

std::string necessity_reason(SupportNecessity necessity) {
    switch (necessity) {
    case HasFloatingRegions:
        return translate_text("floating regions");
    case HasCantilever:
        return translate_text("floating cantilever");
    case LargeOverhang:
        return translate_text("large overhangs");
    default:
        return std::string();
    }
}

} // namespace

void PrintObject::generate_support() {
    if (!mark_step_started(PrintObjectStep::Support))
        return;
    delete_support_layers();
    const Print& print = owning_print();
    const ObjectStepStages& stages = object_step_stages();
    const bool support_on = m_config.enable_support.value;
    if (makes_support_layers(*this)) {
        print.report_status(50, translate_text("Generating support"));
        // Always run: with a tree type it only makes the raft.
        required_stage(stages.layered_support, "layered support generator")(*this);
        if (support_on && support_type_is_tree(m_config.support_type.value)) {
            const SupportMaterialStyle style = m_config.support_style.value;
            if (style == smsDefault || style == smsOrganic)
                required_stage(stages.organic_tree_support,
                               "organic tree support")(*this, [this] { raise_if_canceled(); });
            else
                required_stage(stages.tree_support, "tree support generator")(*this);
        }
        raise_if_canceled();
    } else {
        print.report_status(50, translate_text("Checking support necessity"));
        if (!stages.support_necessity) {
            // The check only warns; a build without it still slices, and says so.
            LogLine(scrivo::Level::warn)
                << "The support necessity check is not available: support was not "
                   "checked";
            mark_step_done(PrintObjectStep::Support);
            return;
        }
        const auto t0 = std::chrono::steady_clock::now();
        const SupportNecessityFindings found = stages.support_necessity(*this);
        delete_support_layers();
        const SupportNecessity necessity =
            found.floating_regions ? HasFloatingRegions
            : found.cantilever && found.max_cantilever_dist > cantilever_threshold ? HasCantilever
                                                                                   : NoNeedSupport;
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - t0;
        std::ostringstream seconds;
        seconds << std::fixed << std::setprecision(0) << took.count();
        LogLine() << boost::str(boost::format("is_support_necessary takes %1% secs.") %
                                seconds.str());
        if (necessity != NoNeedSupport) {
            // The translated text keeps its printf-style slot; fill it by
            // hand so that no translation can steer a format call.
            std::string message =
                translate_text("%s#Please re-orient the object or enable support generation.");
            const size_t slot = message.find("%s");
            if (slot != std::string::npos)
                message.replace(slot, 2, necessity_reason(necessity));
            const auto [step, report] = record_warning(0, message, 2);
            if (report)
                print.status_update_warnings(step, 0, message, this, 2);
        }
    }
    mark_step_done(PrintObjectStep::Support);
}

} // namespace Plyvex
