#include "engine/gcode/FileTextSearch.hpp"

#include "engine/utils/Exception.hpp"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace Plyvex {

std::optional<bool> file_comments_contain_any(const std::string& path,
                                              std::span<const std::string_view> texts) {
    struct Close {
        void operator()(std::FILE* file) const { std::fclose(file); }
    };
    const std::unique_ptr<std::FILE, Close> file(std::fopen(path.c_str(), "rb"));
    if (!file)
        throw FileIOError("Cannot open the G-code file " + path);
    size_t longest = 1;
    for (std::string_view text : texts)
        longest = std::max(longest, text.size());
    const auto holds_any = [&texts](std::string_view comment) {
        return std::any_of(texts.begin(), texts.end(), [comment](std::string_view text) {
            return comment.find(text) != std::string_view::npos;
        });
    };
    constexpr size_t chunk_size = 655360;
    // A comment cut by the end of a chunk keeps its last bytes ahead of the next chunk, so a
    // text cut there is found too.
    const size_t overlap = longest - 1;
    std::vector<char> buffer(overlap + chunk_size);
    size_t kept = 0;
    bool in_comment = false;
    for (;;) {
        const size_t n = std::fread(buffer.data() + kept, 1, chunk_size, file.get());
        if (std::ferror(file.get()))
            return std::nullopt;
        if (n == 0)
            return false;
        const char* const end = buffer.data() + kept + n;
        const char* comment = buffer.data();
        if (!in_comment)
            comment = static_cast<const char*>(std::memchr(comment, ';', size_t(end - comment)));
        in_comment = false;
        kept = 0;
        while (comment != nullptr) {
            const char* stop = comment;
            while (stop != end && *stop != '\n' && *stop != '\r')
                ++stop;
            if (holds_any(std::string_view(comment, size_t(stop - comment))))
                return true;
            if (stop == end) {
                in_comment = true;
                kept = std::min(overlap, size_t(end - comment));
                std::memmove(buffer.data(), end - kept, kept);
                break;
            }
            comment = static_cast<const char*>(std::memchr(stop, ';', size_t(end - stop)));
        }
    }
}

} // namespace Plyvex
