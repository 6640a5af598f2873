#pragma once

// Working memory of the support raster kept on its thread between rasters.
// A raster's masks, its tracing buffers and AGG's cell storage each reach
// hundreds of kilobytes; allocated and freed with every raster, they made the
// heap grow and be trimmed back around each one.

#include <array>
#include <cstddef>
#include <memory>

namespace Plyvex {

// A T taken from the values its thread keeps and handed back when the holder
// goes, keeping whatever it allocated for the next holder on that thread.
// Several holders may live at once; a value is held by one holder only, so a
// use nested on the same thread gets its own.
template <class T>
class RasterKept {
public:
    RasterKept() = default;
    RasterKept(const RasterKept&) = delete;
    RasterKept& operator=(const RasterKept&) = delete;
    ~RasterKept() {
        if (!m_value || !m_keep)
            return;
        Stash& stash = stash_of_thread();
        if (stash.count < stash.values.size())
            stash.values[stash.count++] = std::move(m_value);
    }

    // The held value, taken on the first call: a kept one as the last holder
    // left it, else a new one.
    T& take() {
        if (!m_value) {
            Stash& stash = stash_of_thread();
            m_value =
                stash.count > 0 ? std::move(stash.values[--stash.count]) : std::make_unique<T>();
        }
        return *m_value;
    }

    // Whether a value is held.
    explicit operator bool() const { return m_value != nullptr; }
    const T& operator*() const { return *m_value; }
    T& operator*() { return *m_value; }
    T* operator->() { return m_value.get(); }

    // Frees the value with the holder instead of keeping it: for values grown
    // past what a thread should keep.
    void discard() { m_keep = false; }

private:
    // Enough for the rasters a layer keeps alive together.
    struct Stash {
        std::array<std::unique_ptr<T>, 4> values;
        size_t count = 0;
    };

    static Stash& stash_of_thread() {
        thread_local Stash stash;
        return stash;
    }

    std::unique_ptr<T> m_value;
    bool m_keep = true;
};

} // namespace Plyvex
