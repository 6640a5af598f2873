/*
 * Holds one set of stage functions for the whole process, which steps call without linking to the
 * code behind them. Installing replaces the whole set under a mutex, and a step fetches the set
 * and either tests a stage itself or passes it through required_stage(), which throws for an empty
 * one.
 */
#include "engine/print/ObjectStepStages.hpp"

#include "engine/print/PrintObject.hpp"
#include "engine/utils/Exception.hpp"

#include <mutex>
#include <string>

namespace Plyvex {
namespace {

// Created on first use, so stages can be installed even while other files' static objects are
// being initialised.
std::mutex& stages_mutex() {
    static std::mutex mutex;
    return mutex;
}

ObjectStepStages& installed_stages() {
    static ObjectStepStages stages;
    return stages;
}

} // namespace

void set_object_step_stages(ObjectStepStages stages) {
    std::scoped_lock lock(stages_mutex());
    installed_stages() = std::move(stages);
}

// Returns the installed set itself, not a copy, so a later installation shows through the same
// reference.
const ObjectStepStages& object_step_stages() {
    std::scoped_lock lock(stages_mutex());
    return installed_stages();
}

// Returns the stage it was given, so a caller can check and call in one expression. The name
// becomes part of the message: "tree support" gives "The tree support is not available in this
// build".
template <class Stage>
const Stage& required_stage(const Stage& stage, const char* name) {
    if (!stage)
        throw RuntimeError(std::string("The ") + name + " is not available in this build");
    return stage;
}

// The template body is only in this file, so each signature used elsewhere needs its own
// instantiation here, or linking fails. The two advisory stages, support necessity and seam model,
// have none, as a step can go on without them.
template const std::function<void(PrintObject&)>&
required_stage(const std::function<void(PrintObject&)>&, const char*);
template const std::function<void(Layer&, const PrintObject&)>&
required_stage(const std::function<void(Layer&, const PrintObject&)>&, const char*);
template const std::function<void(Layer&)>& required_stage(const std::function<void(Layer&)>&,
                                                           const char*);
template const std::function<Polylines(const Layer&)>&
required_stage(const std::function<Polylines(const Layer&)>&, const char*);
template const std::function<Polylines(const Layer&, const PrintObject&)>&
required_stage(const std::function<Polylines(const Layer&, const PrintObject&)>&, const char*);
template const std::function<FillOctrees(const PrintObject&, const BridgeBottoms&)>&
required_stage(const std::function<FillOctrees(const PrintObject&, const BridgeBottoms&)>&,
               const char*);
template const std::function<void(PrintObject&, const std::function<void()>&)>&
required_stage(const std::function<void(PrintObject&, const std::function<void()>&)>&, const char*);
template const std::function<std::shared_ptr<const FillLightning::TreeBuilder>(
    const PrintObject&, const std::function<void()>&)>&
required_stage(const std::function<std::shared_ptr<const FillLightning::TreeBuilder>(
                   const PrintObject&, const std::function<void()>&)>&,
               const char*);

} // namespace Plyvex
