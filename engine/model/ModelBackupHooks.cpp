/*
 * Holds one process-wide set of backup hooks; installing replaces it whole, and functions not set
 * stay empty.
 */
#include "engine/model/ModelBackupHooks.hpp"

#include <utility>

namespace Plyvex {

namespace {
ModelBackupHooks installed;
} // namespace

void set_model_backup_hooks(ModelBackupHooks hooks) {
    installed = std::move(hooks);
}

const ModelBackupHooks& model_backup_hooks() {
    return installed;
}

} // namespace Plyvex
