/*
 * Keeps one callback in a function-local static, built on first use, which the setter replaces and
 * each translation consults; while it is empty, messages pass through unchanged.
 */
#include "engine/utils/TranslateText.hpp"

namespace Plyvex {

namespace {
std::function<std::string(const std::string&)>& translation_callback() {
    static std::function<std::string(const std::string&)> callback;
    return callback;
}
} // namespace

void set_translation_callback(std::function<std::string(const std::string&)> callback) {
    translation_callback() = std::move(callback);
}

std::string translate_text(const std::string& message) {
    const auto& callback = translation_callback();
    return callback ? callback(message) : message;
}

} // namespace Plyvex
