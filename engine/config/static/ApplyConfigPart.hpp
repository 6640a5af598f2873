#pragma once

// Applying one static configuration class (the region or object part of a full
// configuration) from another instance of it, member by member instead of key by key.

namespace Plyvex {

// Sets every option of `target` from `source`: the same as applying each of the keys of
// `source` by name, without the lookups. A class with members the option table does not
// define (whose keys are not applied) goes the key road.
template <class Part>
void apply_config_part(Part& target, const Part& source) {
    static const bool every_member_keyed =
        Part::cache().members.size() == Part::cache().key_list.size();
    if (every_member_keyed)
        target = source;
    else
        target.apply_listed_keys(source, source.cached_keys());
}

} // namespace Plyvex
