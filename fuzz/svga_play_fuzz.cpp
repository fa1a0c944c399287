// SVGA movies drawn and played, not only read: the bytes are a movie file
// loaded into a player on a private engine (as `ardel svga render` does),
// its first and last frames drawn through the frame renderer, a small
// contact sheet laid out, then the movie played for some frames. The
// errors a load or a draw documents are normal outcomes.
#include <google/protobuf/stubs/logging.h>

#include <memory>
#include <stdexcept>

#include "fuzz/fuzz_support.h"
#include "media/svga/svga_reader.h"
#include "media/svga/svga_snapshot.h"

using namespace ardel;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::QuietLog();
    google::protobuf::SetLogHandler(nullptr);
    SvgaReader::SetMaxInflatedBytes(4u * 1024 * 1024);
    // Small budgets, so a run goes through many movies rather than a few big ones.
    SvgaReader::SetLimits({1 << 20, 64, 1 << 14});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::unique_ptr<svga::SvgaSnapshot> loaded;
    try {
        loaded = std::make_unique<svga::SvgaSnapshot>(fuzz::View(data, size));
    } catch (const SvgaError&) {
        return 0;
    } catch (const std::out_of_range&) {  // a sprite names an image the movie does not have
        return 0;
    } catch (const std::invalid_argument&) {  // a view box too large to draw
        return 0;
    } catch (const std::runtime_error&) {  // a movie without params
        return 0;
    }
    svga::SvgaSnapshot& snap = *loaded;
    // Drawing a screen of the view box's size: only small ones.
    if (static_cast<long long>(snap.width()) * snap.height() > 256 * 256) return 0;
    const int frames = snap.frameCount();
    // A layer with fewer frame records than the movie has frames cannot draw the rest.
    fuzz::Expect<std::out_of_range>([&] {
        if (frames > 0) {
            snap.Render(0);
            snap.Render(frames - 1);
        }
    });
    fuzz::Expect<std::out_of_range>([&] {
        if (frames > 0 && frames <= 16) snap.Sheet(0, frames - 1);
    });
    snap.player().Play(2, [] {});
    for (int i = 0; i < 40; ++i) snap.engine().Tick();
    return 0;
}
