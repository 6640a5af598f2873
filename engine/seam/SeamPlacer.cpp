/*
 * Takes each object of a print through the seam stages in a fixed order, then tells each loop it
 * is asked about where to start. prepare gathers candidates, scores them, picks one per loop and,
 * in some modes, aligns the picks. The stages hand on their results in the object's entry of
 * seams_by_object, which choose_loop_start reads and release_layer empties layer by layer. prepare
 * therefore has to finish before the first loop is asked for.
 */
#include "engine/seam/SeamPlacer.hpp"

#include "engine/print/Layer.hpp"
#include "engine/print/Print.hpp"
#include "engine/print/PrintObject.hpp"
#include "engine/seam/LoopSeamStart.hpp"
#include "engine/seam/OverhangEmbedding.hpp"
#include "engine/seam/PaintedSeamMeshes.hpp"
#include "engine/seam/PreparedSeamModel.hpp"
#include "engine/seam/SeamAlignment.hpp"
#include "engine/seam/SeamCandidates.hpp"
#include "engine/seam/SeamPick.hpp"
#include "engine/seam/SeamVisibility.hpp"
#include "engine/slicing/ExtrusionLoop.hpp"

#include <scrivo/KVLog.h>

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <memory>
#include <optional>
#include <vector>

namespace Plyvex {

namespace {

// A stage over every layer, one layer per unit of work.
template <class Body>
void for_each_seam_layer(size_t count, const Body& body) {
    // A grain of 1 lets the range split down to single layers, but a body may still receive
    // several, so it has to loop over [begin, end). Bodies run concurrently and must write to
    // their own layers only. The call returns once all layers are done, so the next stage may read
    // any of them.
    tbb::parallel_for(
        tbb::blocked_range<size_t>(0, count, 1),
        [&](const tbb::blocked_range<size_t>& range) { body(range.begin(), range.end()); });
}

} // namespace

void SeamPlacer::gather_seam_candidates(const PrintObject& object, const SeamModelInfo& info) {
    // operator[] makes the entry; the at() lookups in this class rely on that and throw for an
    // object never gathered.
    gather_object_seam_candidates(seams_by_object[&object], object, info);
}

void SeamPlacer::align_seam_points(const PrintObject& object,
                                   const CandidateComparator& comparator) {
    align_object_seams(seams_by_object.at(&object).layers, object, comparator);
}

void SeamPlacer::prepare(Print& print, std::function<void()> cancel, bool drop_models) {
    scrivo::KVLog& log = scrivo::KVLog::Instance();
    // Keys are addresses, so an entry left from an earlier run could be taken for a new object at
    // the same address.
    seams_by_object.clear();
    for (PrintObject* object : print.objects()) {
        cancel();
        const SeamPosition mode = object->config().seam_position.value;
        const CandidateComparator comparator{mode, mode == spNearest ? 1.0f : 0.6f};
        std::vector<LayerCandidates>* layers = nullptr;
        {
            // Meshes, trees and samples made here live only until the candidates are seen;
            // a model made at slicing serves when the object still matches it.
            std::unique_ptr<SeamModelInfo> made;
            const PreparedSeamModel* prepared =
                seam_uses_visibility(mode) ? matching_prepared_seam_model(*object) : nullptr;
            const SeamModelInfo* info = prepared != nullptr ? &prepared->info : nullptr;
            if (info == nullptr) {
                made = std::make_unique<SeamModelInfo>();
                // Painting is collected whatever the mode; an object whose mode reads no
                // visibility skips only the decimation and sampling.
                collect_painted_seam_meshes(*made, *object);
                cancel();
                if (seam_uses_visibility(mode))
                    compute_object_visibility(*made, *object, cancel);
                info = made.get();
            }
            cancel();
            log.debug("SeamPlacer: gather_seam_candidates: start");
            gather_seam_candidates(*object, *info);
            log.debug("SeamPlacer: gather_seam_candidates: end");
            layers = &seams_by_object.at(object).layers;
            cancel();
            if (seam_uses_visibility(mode)) {
                log.debug("SeamPlacer: calculate_candidates_visibility : start");
                // Without samples cast ahead, only those near candidates are cast, as read.
                std::optional<SampleVisibility> made_visibility;
                const SampleVisibility* sample_visibility =
                    prepared != nullptr ? prepared->visibility.get() : nullptr;
                // emplace returns a reference to the value inside the optional, which outlives the
                // parallel loop below; all layers share that one instance.
                if (sample_visibility == nullptr)
                    sample_visibility = &made_visibility.emplace(info->occlusion, info->samples,
                                                                 info->negative_start);
                for_each_seam_layer(layers->size(), [&](size_t begin, size_t end) {
                    compute_candidate_visibility(*layers, *info, *sample_visibility, begin, end);
                });
                log.debug("SeamPlacer: calculate_candidates_visibility : end");
            }
        }
        // Not earlier: info and sample_visibility may point into the prepared model until the
        // scope above has closed.
        if (drop_models)
            object->set_prepared_seam_model(nullptr);
        cancel();
        log.debug("SeamPlacer: calculate_overhangs and layer embdedding : start");
        {
            // Runs of equal layers (a prism's) score once and share it.
            const std::vector<size_t> leaders = equal_score_leaders(*object, *layers);
            for_each_seam_layer(layers->size(), [&](size_t begin, size_t end) {
                compute_overhangs_and_embedding(*object, *layers, leaders, begin, end);
            });
            // A layer and its leader may fall to different threads, so copying waits until the
            // loop above has finished scoring.
            for_each_seam_layer(layers->size(), [&](size_t begin, size_t end) {
                copy_leader_scores(*layers, leaders, begin, end);
            });
        }
        log.debug("SeamPlacer: calculate_overhangs and layer embdedding: end");
        cancel();
        // "nearest" depends on the nozzle position, known only when choose_loop_start is called,
        // so its candidates stay scored but unpicked.
        if (mode != spNearest) {
            log.debug("SeamPlacer: pick_seam_point : start");
            for_each_seam_layer(layers->size(), [&](size_t begin, size_t end) {
                pick_seam_point(*layers, begin, end, mode, comparator);
            });
            log.debug("SeamPlacer: pick_seam_point : end");
        }
        cancel();
        if (mode == spAligned || mode == spRear) {
            log.debug("SeamPlacer: align_seam_points : start");
            align_seam_points(*object, comparator);
            log.debug("SeamPlacer: align_seam_points : end");
        }
    }
}

namespace {

// The seam data of an object layer, or null where there is none.
template <class Seams>
auto* layer_seams(Seams& seams_by_object, const Layer& layer) {
    using Entry = decltype(&seams_by_object.begin()->second.layers.front());
    const PrintObject* object = layer.object;
    if (object == nullptr)
        return Entry(nullptr);
    const auto it = seams_by_object.find(object);
    const ObjectSlicingParams& params = object->slicing_parameters();
    // Layer ids count the raft layers first, while the seam list begins at the first object layer.
    // With 2 base and 1 interface layers, layer_id 3 is entry 0 and layer_id 2 has no entry.
    const size_t raft = params.raft_base_layer_count + params.raft_interface_layer_count;
    // The order matters: the iterator is checked before it is dereferenced, and the raft before
    // the unsigned subtraction, which would otherwise wrap.
    if (it == seams_by_object.end() || layer.layer_id < raft ||
        layer.layer_id - raft >= it->second.layers.size())
        return Entry(nullptr);
    return &it->second.layers[layer.layer_id - raft];
}

} // namespace

// Assigns an empty record instead of erasing the element, because erasing would shift the index of
// every later layer. choose_loop_start then finds no candidates and takes its fallback. This
// writes what choose_loop_start reads, so the two must not run at once on the same layer.
void SeamPlacer::release_layer(const Layer& layer) {
    if (LayerCandidates* seams = layer_seams(seams_by_object, layer))
        *seams = LayerCandidates();
}

bool SeamPlacer::choose_loop_start(const Layer& layer, ExtrusionLoop& loop, bool /*external_first*/,
                                   const Point& last_position, float& seam_overhang, float distance,
                                   bool backwards) const {
    const LayerCandidates* candidates = layer_seams(seams_by_object, layer);
    if (candidates == nullptr || candidates->candidates.empty()) {
        // Not prepared: never read past the data, start near the nozzle.
        seam_overhang = 0;
        loop.split_at_point(last_position, false, loop_seam_split_distance);
        return false;
    }
    return start_loop_at_seam(*candidates, layer.object->config(), float(layer.slice_z), loop,
                              last_position, seam_overhang, distance, backwards);
}

} // namespace Plyvex
