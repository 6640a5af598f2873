#pragma once

// How the model reaches the project backup manager, which lives above it: the
// manager installs these when it starts.

#include <functional>

namespace Plyvex {

class Model;
class ModelObject;

struct ModelBackupHooks {
    // Queues an edited object for writing.
    std::function<void(ModelObject&)> schedule;
    // Stops mirroring a model; `remove` also deletes its backup folder.
    std::function<void(Model&, bool remove)> detach;
};

void set_model_backup_hooks(ModelBackupHooks hooks);
const ModelBackupHooks& model_backup_hooks();

} // namespace Plyvex
