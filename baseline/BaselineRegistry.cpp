// The process-wide baseline registry.

#include "baseline/BaselineRegistry.hpp"

namespace kvbaseline {

BaselineRegistry& BaselineRegistry::instance() {
    static BaselineRegistry registry;
    return registry;
}

BaselineRegistry& BaselineRegistry::set_mode(int32_t mode) {
    m_mode = mode;
    return *this;
}

bool BaselineRegistry::set_directory(const std::string& directory) {
    m_directory = directory;
    return true;
}

bool BaselineRegistry::set_compare_error_directory(const std::string& directory) {
    m_compare_error_directory = directory;
    return true;
}

bool BaselineRegistry::register_factory(BaselineFactory* factory) {
    if (factory == nullptr)
        return false;
    const std::string name = factory->name();
    if (name.empty())
        return false;
    return m_kinds.emplace(name, factory).second;
}

void BaselineRegistry::unregister_factory(const std::string& name) {
    m_kinds.erase(name);
}

Baseline* BaselineRegistry::create(const std::string& kind) {
    const auto found = m_kinds.find(kind);
    return found == m_kinds.end() ? nullptr : found->second->create();
}

bool BaselineRegistry::run(Baseline* baseline) const {
    if (baseline == nullptr)
        return false;
    switch (m_mode) {
    case Generate:
        return baseline->generate();
    case Compare:
        return baseline->compare();
    case Update:
        return baseline->update();
    default:
        return true;
    }
}

void BaselineRegistry::destroy(Baseline* baseline) {
    if (baseline == nullptr)
        return;
    for (const auto& [name, factory] : m_kinds)
        if (factory->owns(baseline)) {
            factory->destroy(baseline);
            return;
        }
}

} // namespace kvbaseline
