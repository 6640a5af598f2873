#pragma once

// The road of the layers' G-code from generation to the file: an optional preparation of
// each layer ahead, generation and what follows it, then the optional spiral smoothing and pressure
// equalising, cooling, fan shifting, the analyser's optional reading ahead and output. Every stage
// handles one layer at a time in layer order, so each post-processor sees the layers in order,
// while different stages work on different layers at once; at most layer_pipeline_tokens layers are
// in flight. The serial road runs the same stages one layer after the other and writes the same
// bytes.

#include "engine/gcode/ExportAnalyser.hpp"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace Plyvex {

struct CoolingLines;

// One layer on its way through the stages.
struct LayerResult {
    std::string gcode;
    // The layer the text belongs to.
    uint64_t layer_id = 0;
    // Spiral smoothing applies to this layer.
    bool spiral_enabled = false;
    // The cooling buffer flushes what it holds at the end of this layer.
    bool cooling_flush = false;
    // A token that carries no layer: it follows the last layer when an equaliser, which
    // answers one layer late, has to give up the layer it still holds.
    bool nop = false;
    // What the cooling read of the text ahead of its turn (null when it did not).
    std::shared_ptr<const CoolingLines> cooling_lines;

    static LayerResult make_nop();
};

inline constexpr size_t layer_pipeline_tokens = 12;

struct LayerPipelineStages {
    size_t layer_count = 0;
    // Optional: the work of the layer at this index that needs nothing the generation of
    // earlier layers leaves behind, done ahead of its generation. In the parallel road
    // several layers (up to the tokens in flight) prepare at once on any threads.
    std::function<void(size_t index)> prepare;
    // The layer at this index (0 for the lowest).
    std::function<LayerResult(size_t index)> generate;
    // Optional: what follows the generation of the layer at this index without being part
    // of it (giving back what no later layer reads). It runs once the layer is generated; in
    // the parallel road on any thread, for several layers at once and while later layers
    // generate, so it may touch nothing that they or the other layers' calls touch.
    std::function<void(size_t index)> after_generate;
    // Optional: the generated text of a layer made final (records written out as text), not
    // called for a no-op token. It follows after_generate, as it does in the parallel road.
    std::function<LayerResult(LayerResult&&)> finish_text;
    // Optional; a no-op token passes the spiral stage untouched.
    std::function<LayerResult(LayerResult&&)> smooth_spiral;
    // Optional; sees every token, no-op tokens included.
    std::function<LayerResult(LayerResult&&)> equalise;
    // Optional: what the cooling reads of a layer's final text ahead of its turn, kept with
    // the layer. In the parallel road several layers read at once on any threads once the
    // equaliser, which rewrites the text, is done with them; the serial road and a run on one
    // thread skip it. Not called for a no-op token.
    std::function<std::shared_ptr<const CoolingLines>(std::string_view text)> read_cooling;
    // Not called for a no-op token, whose text is empty.
    std::function<std::string(LayerResult&&)> cool;
    // Follows the cooling in the same turn of the layer.
    std::function<std::string(std::string&&)> shift_fans;
    // Optional: what the analyser reads of a layer's final text ahead of its output. In the
    // parallel road several layers read ahead at once on any threads; the serial road and a
    // run on one thread skip it.
    std::function<std::unique_ptr<TextAhead>(std::string_view text)> read_ahead;
    // The final text, with what read_ahead gave for it (null without it).
    std::function<void(std::string&&, std::unique_ptr<TextAhead>)> output;
    // Optional, both or neither, in place of output: the output in two turns of each layer,
    // which in the parallel road run side by side on different layers. analyse reads the final
    // text (with what read_ahead gave for it) and gives what write_analysed needs besides it.
    std::function<std::unique_ptr<DeferredTiming>(std::string_view text,
                                                  std::unique_ptr<TextAhead> ahead)>
        analyse;
    std::function<void(std::string&&, std::unique_ptr<DeferredTiming>)> write_analysed;
};

// Runs the stages over every layer (and one no-op token after the last when there is an
// equaliser). The first exception of any stage stops the run: no further layer is
// generated, the layers in flight are dropped, and the exception is thrown on with its
// own type once the stages have stopped.
void run_layer_pipeline_stages(const LayerPipelineStages& stages, bool parallel = true);

} // namespace Plyvex
