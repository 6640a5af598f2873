/*
 * Expands custom G-code templates and carries state between the writer and the script in both
 * directions. Each expansion copies the writer's position and extruder state into option objects,
 * evaluates the text, then compares the options with the copies kept here and hands changes back
 * to the writer. Position and E values live in `output_config_`, which the script may write and
 * which is read back; volumes, weights and zhop live in the parser's own variables and are not.
 * bind_writer creates the options, and the first expansion calls it when nothing is bound yet.
 */
#include "engine/gcode/TemplateRunner.hpp"

#include "engine/config/options/ConfigOptionScalars.hpp"
#include "engine/config/options/ConfigOptionVectors.hpp"
#include "engine/gcode/GCodeEmitter.hpp"
#include "engine/utils/Exception.hpp"

#include <cmath>
#include <memory>

namespace Plyvex {

namespace {

// The returned pointer does not own the option; it is valid only while the config holds that same
// object.
template <class Option, class... Args>
Option* store(DynamicConfig& config, const std::string& key, Args&&... args) {
    auto option = std::make_unique<Option>(std::forward<Args>(args)...);
    Option* raw = option.get();
    config.put_owned_option(key, std::move(option));
    return raw;
}

// A read-back threshold: a NaN counts as a change.
bool differs(double a, double b) {
    return !(std::abs(a - b) < 1e-4);
}

// A null option passes, which is how e_position looks with relative E distances. The size matters
// because read_back indexes these lists by extruder id.
void check_size(const ConfigOptionFloats* option, size_t size, const char* key) {
    if (option && option->values.size() != size)
        throw RuntimeError(std::string("\"") + key +
                           "\" output variable must not be resized by the script.");
}

void check_finite(const std::vector<double>& values, const char* key) {
    for (double v : values)
        if (!std::isfinite(v))
            throw RuntimeError(std::string("\"") + key +
                               "\" output variable must hold finite numbers.");
}

} // namespace

// expand returns this text in place of the expansion when a step throws, and keeps the plain
// message in `failed_templates`.
std::string template_error_report(const std::string& name, const std::string& message) {
    return "\n!!!!! Failed to process the custom G-code template " + name + "\n" + message +
           "!!!!! End of an error report for the custom G-code template " + name + "\n\n";
}

void TemplateRunner::bind_writer(const GCodeEmitter& writer) {
    failed_templates.clear();
    output_config_ = DynamicConfig();
    // These pointed into the config just replaced, so they are cleared before anything can use
    // them. Those not set again below stay null, which later code takes as "no such variable".
    opt_position_ = opt_e_position_ = opt_e_retracted_ = opt_e_restart_extra_ = nullptr;
    opt_extruded_volume_ = opt_extruded_weight_ = nullptr;
    opt_zhop_ = opt_extruded_volume_total_ = opt_extruded_weight_total_ = nullptr;
    extruder_count_ = 0;
    position_.clear();
    e_position_.clear();
    e_retracted_.clear();
    e_restart_extra_.clear();

    if (!writer.extruders().empty()) {
        // Lists are indexed by id, not by place in the list, so this relies on the last extruder
        // having the highest id. Ids 0 and 3 give 4 entries, with 1 and 2 left at zero.
        extruder_count_ = writer.extruders().back().id() + 1;
        e_retracted_.assign(extruder_count_, 0.);
        e_restart_extra_.assign(extruder_count_, 0.);
        opt_e_retracted_ = store<ConfigOptionFloats>(output_config_, "e_retracted", e_retracted_);
        opt_e_restart_extra_ =
            store<ConfigOptionFloats>(output_config_, "e_restart_extra", e_restart_extra_);
        // e_position exists only with absolute E distances; refresh_from_writer and read_back test
        // its pointer for that reason.
        if (!writer.config().use_relative_e_distances.value) {
            e_position_.assign(extruder_count_, 0.);
            opt_e_position_ = store<ConfigOptionFloats>(output_config_, "e_position", e_position_);
        }
    }
    // The pointers kept from here lead into the parser's variables, so the writer must be bound
    // again if the parser is replaced.
    DynamicConfig& own = parser.own_variables();
    opt_extruded_volume_ =
        store<ConfigOptionFloats>(own, "extruded_volume", std::vector<double>(extruder_count_, 0.));
    opt_extruded_weight_ =
        store<ConfigOptionFloats>(own, "extruded_weight", std::vector<double>(extruder_count_, 0.));
    opt_extruded_volume_total_ = store<ConfigOptionFloat>(own, "extruded_volume_total", 0.);
    opt_extruded_weight_total_ = store<ConfigOptionFloat>(own, "extruded_weight_total", 0.);
    // A filled `position_` also marks the runner as bound: refresh_from_writer binds when it is
    // empty.
    position_.assign(3, 0.);
    opt_position_ = store<ConfigOptionFloats>(output_config_, "position", position_);
    opt_zhop_ = store<ConfigOptionFloat>(own, "zhop", writer.lifted());
}

void TemplateRunner::refresh_from_writer(const GCodeEmitter& writer) {
    if (position_.empty())
        bind_writer(writer);
    // Null here means that an earlier read_back did not find the position, so later expansions
    // fail as well until the writer is bound again.
    if (!opt_position_)
        throw RuntimeError("An output variable was removed by the script.");
    const Vec3d& p = writer.position();
    position_ = {p.x(), p.y(), p.z()};
    // Replacing the whole list also restores its three entries if the last script changed the
    // size.
    opt_position_->values = position_;
    opt_zhop_->value = writer.lifted();
    // Without extruders the E options were not created, so their pointers must not be followed.
    if (extruder_count_ == 0)
        return;
    e_retracted_.assign(extruder_count_, 0.);
    e_restart_extra_.assign(extruder_count_, 0.);
    opt_extruded_volume_->values.assign(extruder_count_, 0.);
    opt_extruded_weight_->values.assign(extruder_count_, 0.);
    double volume_total = 0, weight_total = 0;
    for (const Extruder& extruder : writer.extruders()) {
        const unsigned id = extruder.id();
        e_retracted_[id] = extruder.retracted();
        e_restart_extra_[id] = extruder.restart_extra();
        const double v = extruder.consumed_volume();
        // A volume of 2000 at a density of 1.25 gives a weight of 2.5.
        const double w = v * extruder.density() * 0.001;
        opt_extruded_volume_->values[id] = v;
        opt_extruded_weight_->values[id] = w;
        volume_total += v;
        weight_total += w;
    }
    opt_extruded_volume_total_->value = volume_total;
    opt_extruded_weight_total_->value = weight_total;
    // The script gets its own copies; `e_retracted_` and `e_restart_extra_` keep the values from
    // before the script, for read_back to compare with.
    opt_e_retracted_->values = e_retracted_;
    opt_e_restart_extra_->values = e_restart_extra_;
    if (!opt_e_position_)
        return;
    e_position_.assign(extruder_count_, 0.);
    for (const Extruder& extruder : writer.extruders())
        e_position_[extruder.id()] = extruder.e_position();
    opt_e_position_->values = e_position_;
}

void TemplateRunner::read_back(GCodeEmitter& writer, std::optional<Vec3d>& moved_to) {
    // The options are looked up again: the script may have replaced them.
    opt_position_ = output_config_.option<ConfigOptionFloats>("position", false);
    opt_e_position_ = output_config_.option<ConfigOptionFloats>("e_position", false);
    opt_e_retracted_ = output_config_.option<ConfigOptionFloats>("e_retracted", false);
    opt_e_restart_extra_ = output_config_.option<ConfigOptionFloats>("e_restart_extra", false);
    if (!opt_position_ || (extruder_count_ > 0 && (!opt_e_retracted_ || !opt_e_restart_extra_)))
        throw RuntimeError("An output variable was removed by the script.");
    // Sizes are checked before any element is read, as the code below indexes without further
    // checks.
    check_size(opt_position_, 3, "position");
    if (extruder_count_ > 0) {
        check_size(opt_e_position_, extruder_count_, "e_position");
        check_size(opt_e_retracted_, extruder_count_, "e_retracted");
        check_size(opt_e_restart_extra_, extruder_count_, "e_restart_extra");
    }
    const std::vector<double>& position = opt_position_->values;
    // A NaN reaching the writer would poison every later move.
    check_finite(position, "position");
    // The position is compared exactly, without the threshold used for E values. `moved_to` is
    // filled only on a change, so an empty one tells the caller that the script left the position
    // alone.
    if (position_ != position) {
        moved_to = Vec3d(position[0], position[1], position[2]);
        writer.set_position(*moved_to);
    }
    for (Extruder& extruder : writer.extruders()) {
        const unsigned id = extruder.id();
        // An extruder with an id past the bound count has no entry in the lists.
        if (id >= extruder_count_)
            continue;
        if (opt_e_position_) {
            const double e = opt_e_position_->values[id];
            if (differs(e, e_position_[id])) {
                // Only a changed value needs this check; differs reports a NaN as changed, so it
                // cannot slip past.
                check_finite({e}, "e_position");
                extruder.set_e_position(e);
            }
        }
        const double retracted = opt_e_retracted_->values[id];
        const double restart_extra = opt_e_restart_extra_->values[id];
        // The two values are handed over as a pair, so a change in one also passes on the other as
        // read from the script.
        if (differs(retracted, e_retracted_[id]) || differs(restart_extra, e_restart_extra_[id])) {
            check_finite({retracted}, "e_retracted");
            check_finite({restart_extra}, "e_restart_extra");
            extruder.set_reported_retraction(retracted, restart_extra);
        }
    }
}

// The order is fixed: refresh, evaluate, read back. Without the refresh, the comparison would use
// the state of an earlier expansion and take the writer's own moves for the script's.
std::string TemplateRunner::expand(const std::string& name, const std::string& text,
                                   unsigned extruder_id, const DynamicConfig* overrides,
                                   GCodeEmitter& writer, std::optional<Vec3d>& moved_to) {
    // Clears a move left from an earlier call, which the caller could otherwise take for one made
    // by this template.
    moved_to.reset();
    try {
        refresh_from_writer(writer);
        std::string expanded =
            parser.evaluate_template(text, extruder_id, overrides, &output_config_, &random_engine);
        read_back(writer, moved_to);
        return expanded;
    } catch (const std::runtime_error& error) {
        failed_templates.emplace(name, error.what());
        return template_error_report(name, error.what());
    }
}

} // namespace Plyvex
