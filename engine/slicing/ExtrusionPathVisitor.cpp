/*
 * Walks an entity tree depth first and hands out its paths by reference, so the callback's changes
 * land in the tree itself.
 */
#include "engine/slicing/ExtrusionPathVisitor.hpp"

#include "engine/slicing/ExtrusionLoop.hpp"
#include "engine/slicing/ExtrusionMultiPath.hpp"
#include "engine/utils/Exception.hpp"

namespace Plyvex {

void visit_extrusion_paths(ExtrusionEntityCollection& collection,
                           const std::function<void(ExtrusionPath& path, bool in_chain)>& visit,
                           const std::string& error_text) {
    for (ExtrusionEntity* entity : collection.entities) {
        if (auto* nested = dynamic_cast<ExtrusionEntityCollection*>(entity)) {
            // The callback and the error text go down unchanged, so an unknown kind at any depth
            // ends the whole walk.
            visit_extrusion_paths(*nested, visit, error_text);
        } else if (auto* path = dynamic_cast<ExtrusionPath*>(entity)) {
            visit(*path, false);
        } else if (auto* chain = dynamic_cast<ExtrusionMultiPath*>(entity)) {
            for (ExtrusionPath& p : chain->paths)
                visit(p, true);
        } else if (auto* loop = dynamic_cast<ExtrusionLoop*>(entity)) {
            for (ExtrusionPath& p : loop->paths)
                visit(p, true);
        } else {
            // A null entity fails every cast and also ends up here.
            throw InvalidArgument(error_text);
        }
    }
}

} // namespace Plyvex
