#pragma once

// Applying one static configuration class (the region or object part of a full
// configuration) from another instance of it, member by member instead of key by key.

#include <string>
#include <type_traits>
#include <typeinfo>
#include <vector>

namespace Plyvex {

// Sets every option of `target` from `source`: the same as applying each of the keys of
// `source` by name, without the lookups. A class whose members all have keys is copied
// whole; one with members the option table does not define (whose keys are not applied)
// goes through the accessors of its keyed members. A source of a derived class carries
// keys of its own and goes the key road.
template <class Part>
void apply_config_part(Part& target, const Part& source) {
    using Accessor = typename std::remove_cvref_t<decltype(Part::cache())>::Accessor;
    static const std::vector<Accessor> keyed = [] {
        std::vector<Accessor> accessors;
        for (const std::string& key : Part::cache().key_list)
            accessors.push_back(Part::cache().members.at(key));
        return accessors;
    }();
    if (typeid(source) != typeid(Part)) {
        target.apply_listed_keys(source, source.cached_keys());
    } else if (keyed.size() == Part::cache().members.size()) {
        target = source;
    } else {
        // The accessors only form references; the source is read, never written.
        Part& from = const_cast<Part&>(source);
        for (const Accessor accessor : keyed)
            accessor(target).set(accessor(from));
    }
}

} // namespace Plyvex
