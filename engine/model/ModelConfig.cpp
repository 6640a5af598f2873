#include "engine/model/ModelConfig.hpp"

#include <atomic>

namespace Plyvex {

namespace {
std::atomic<uint64_t> settings_timestamp_counter{1};
} // namespace

uint64_t next_settings_timestamp() {
    return settings_timestamp_counter.fetch_add(1, std::memory_order_relaxed) + 1;
}

void ModelConfig::assign(const ModelConfig& other) {
    if (timestamp_ == other.timestamp_)
        return;
    config = other.config;
    timestamp_ = other.timestamp_;
}

void ModelConfig::set_from_text(const std::string& key, const std::string& text,
                                SubstitutionLog& log) {
    config.set_from_text(key, text, log);
    touch();
}

bool settings_set_option_text(ModelConfig* holder, const std::string& key,
                              const std::string& text) {
    if (holder == nullptr)
        return false;
    const bool read = config_set_option_text(&holder->config, key, text);
    holder->touch();
    return read;
}

} // namespace Plyvex
