/*
 * Tells what differs between two states of a model, and whether a model carries painting at all.
 * Objects and volumes are matched by position and compared by id, placement matrix or painting
 * timestamp; mesh data is not compared. Two templates walk a pair of volume lists in step, and the
 * public functions supply the filter, the comparison or the painting to look at. Order therefore
 * matters: the same volumes in another order count as a change.
 */
#include "engine/model/ModelChanges.hpp"

#include "engine/model/Model.hpp"
#include "engine/model/ModelVolume.hpp"

#include <algorithm>

namespace Plyvex {

namespace {

// `count` must not exceed either list; both callers compare the sizes first, and `&&` keeps this
// from running when they do not fit.
bool same_ids(const ModelObjectPtrs& first, const ModelObjectPtrs& second, size_t count) {
    for (size_t i = 0; i < count; ++i)
        if (first[i]->id() != second[i]->id())
            return false;
    return true;
}

// |A - B|^2 <= (1e-12)^2 min(|A|^2, |B|^2) over all sixteen entries.
bool matrices_approx_equal(const Transform3d& a, const Transform3d& b) {
    // Squared lengths are compared, hence the squared tolerance. For the identity, whose squared
    // norm is 4, the limit is 4e-24, so a shift of up to 2e-12 still counts as equal.
    const double tolerance = 1e-12 * 1e-12;
    return (a.matrix() - b.matrix()).squaredNorm() <=
           tolerance * std::min(a.matrix().squaredNorm(), b.matrix().squaredNorm());
}

// Volumes that `takes` rejects are stepped over, and the rest are paired in order. With parts P
// and modifiers M, the lists P M P and P P give two pairs when only parts are taken, and the
// modifier has no effect.
template <class Takes, class Differ>
bool volumes_changed(const ModelObject& first, const ModelObject& second, Takes&& takes,
                     Differ&& differ) {
    const ModelVolumePtrs& a = first.volumes;
    const ModelVolumePtrs& b = second.volumes;
    size_t i = 0;
    size_t j = 0;
    while (i < a.size() && j < b.size()) {
        if (!takes(*a[i])) {
            ++i;
        } else if (!takes(*b[j])) {
            ++j;
        } else {
            if (differ(*a[i], *b[j]))
                return true;
            ++i;
            ++j;
        }
    }
    // One list may run out first; a wanted volume left in the other was added or removed, which is
    // a change.
    const auto any_left = [&](const ModelVolumePtrs& list, size_t from) {
        return std::any_of(list.begin() + std::ptrdiff_t(from), list.end(),
                           [&](const ModelVolume* v) { return takes(*v); });
    };
    return any_left(a, i) || any_left(b, j);
}

bool placement_differs(const ModelVolume& a, const ModelVolume& b) {
    return a.id() != b.id() || !matrices_approx_equal(a.get_matrix(), b.get_matrix());
}

template <class Annotation>
bool painting_changed(const ModelObject& first, const ModelObject& second, Annotation&& of) {
    const ModelVolumePtrs& a = first.volumes;
    const ModelVolumePtrs& b = second.volumes;
    // Pairs the model parts in order and compares timestamps, not the painting itself. Parts left
    // over in the longer list are not reported here; `volume_list_changed` finds those.
    for (size_t i = 0, j = 0; i < a.size() && j < b.size();) {
        if (!a[i]->is_model_part()) {
            ++i;
        } else if (b[j]->is_model_part()) {
            if (of(*a[i]).timestamp() != of(*b[j]).timestamp())
                return true;
            ++i;
            ++j;
        } else {
            ++j;
        }
    }
    return false;
}

} // namespace

bool model_objects_same(const Model& first, const Model& second) {
    return first.objects.size() == second.objects.size() &&
           same_ids(first.objects, second.objects, first.objects.size());
}

bool model_objects_appended(const Model& first, const Model& second) {
    // Ids 4, 7 against 4, 7, 9 give true; against 4, 9, 7 they give false, as the new object must
    // come last. Equal lists give false.
    return first.objects.size() < second.objects.size() &&
           same_ids(first.objects, second.objects, first.objects.size());
}

bool volume_list_changed(const ModelObject& first, const ModelObject& second,
                         ModelVolumeType type) {
    return volumes_changed(
        first, second, [type](const ModelVolume& v) { return v.type() == type; },
        placement_differs);
}

bool volume_list_changed_any(const ModelObject& first, const ModelObject& second,
                             const std::vector<ModelVolumeType>& types) {
    return volumes_changed(
        first, second,
        [&](const ModelVolume& v) {
            return std::find(types.begin(), types.end(), v.type()) != types.end();
        },
        [](const ModelVolume& a, const ModelVolume& b) {
            // Several types pass the filter, so a volume that turns from one listed type into
            // another is still paired and has to be caught by its type.
            return a.type() != b.type() || placement_differs(a, b);
        });
}

bool support_painting_changed(const ModelObject& first, const ModelObject& second) {
    return painting_changed(
        first, second, [](const ModelVolume& v) -> auto& { return v.supported_facets; });
}

bool seam_painting_changed(const ModelObject& first, const ModelObject& second) {
    return painting_changed(
        first, second, [](const ModelVolume& v) -> auto& { return v.seam_facets; });
}

bool color_painting_changed(const ModelObject& first, const ModelObject& second) {
    return painting_changed(
        first, second, [](const ModelVolume& v) -> auto& { return v.mmu_segmentation_facets; });
}

bool ModelObject::has_color_painting() const {
    // Looks at volumes of every type, whereas `color_painting_changed` compares only model parts.
    return std::any_of(volumes.begin(), volumes.end(),
                       [](const ModelVolume* v) { return !v->mmu_segmentation_facets.empty(); });
}

namespace {

template <class Annotation>
bool model_has_painting(const Model& model, Annotation&& of) {
    for (const ModelObject* object : model.objects)
        for (const ModelVolume* volume : object->volumes)
            if (!of(*volume).empty())
                return true;
    return false;
}

} // namespace

bool Model::has_support_painting() const {
    return model_has_painting(
        *this, [](const ModelVolume& v) -> auto& { return v.supported_facets; });
}

bool Model::has_seam_painting() const {
    return model_has_painting(
        *this, [](const ModelVolume& v) -> auto& { return v.seam_facets; });
}

bool Model::has_color_painting() const {
    return model_has_painting(
        *this, [](const ModelVolume& v) -> auto& { return v.mmu_segmentation_facets; });
}

} // namespace Plyvex
