/*
 * Clears a region of an image and replays a draw list's batches over it, splitting the rows into
 * horizontal bands that can run in parallel. Draw picks the band count, RunBands hands out the
 * bands, and DrawBand clears and rasterizes one. Bands share no rows, so pixel writes need no
 * lock; the mutex covers only the job state. Worker threads start on first need and then sleep
 * between draws until StopWorkers joins them.
 */
#include "engine/render/software/software_renderer.h"

#include <algorithm>
#include <cstring>
#include <span>

#include "engine/render/software/rasterizer.h"

namespace ardel::engine::render::software {

namespace {
// Bands thinner than this cost more in per-band setup than they save.
constexpr int kMinBandRows = 16;
// Below this many pixels a band is cheaper drawn here than woken on another
// thread (a caret, a changed button: damage drawn alone).
constexpr long long kMinBandPixels = 16 * 1024;
}  // namespace

SoftwareRenderer::~SoftwareRenderer() { StopWorkers(); }

void SoftwareRenderer::SetThreads(int threads) {
    threads = std::max(0, threads);
    if (threads == m_threads) return;
    StopWorkers();
    m_threads = threads;
}

// A setting of 0 means one thread per hardware thread; the max covers hardware_concurrency()
// returning 0 when it can't tell.
int SoftwareRenderer::threads() const {
    if (m_threads > 0) return m_threads;
    return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

void SoftwareRenderer::StopWorkers() {
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    for (std::thread& t : m_workers) t.join();
    m_workers.clear();
    // Cleared after the joins, so that workers started by a later draw don't exit at once.
    m_stop = false;
}

// Returns only when every band is finished, which keeps the caller's `job` alive while workers use
// it through m_job. The calling thread takes bands too, hence one helper fewer than threads.
void SoftwareRenderer::RunBands(int count, const std::function<void(int)>& job) {
    const int helpers = std::min(threads(), count) - 1;
    if (helpers <= 0) {
        for (int i = 0; i < count; ++i) job(i);
        return;
    }
    while (static_cast<int>(m_workers.size()) < helpers) {
        m_workers.emplace_back([this] {
            std::uint64_t seen = 0;
            std::unique_lock lock(m_mutex);
            for (;;) {
                // Comparing round numbers lets a worker that was busy or not yet waiting at the
                // notify still notice the new job.
                m_wake.wait(lock, [&] { return m_stop || m_round != seen; });
                if (m_stop) return;
                seen = m_round;
                while (m_nextBand < m_jobCount) {
                    const int band = m_nextBand++;
                    const auto* run = m_job;
                    lock.unlock();
                    (*run)(band);
                    lock.lock();
                    if (--m_pending == 0) m_done.notify_all();
                }
            }
        });
    }
    std::unique_lock lock(m_mutex);
    m_job = &job;
    m_jobCount = count;
    m_nextBand = 0;
    m_pending = count;
    ++m_round;
    m_wake.notify_all();
    while (m_nextBand < m_jobCount) {
        const int band = m_nextBand++;
        lock.unlock();
        job(band);
        lock.lock();
        --m_pending;
    }
    m_done.wait(lock, [&] { return m_pending == 0; });
    m_job = nullptr;
    m_jobCount = 0;
}

void SoftwareRenderer::DrawBand(const DrawList& list, Image& target, const PixelRect& band) {
    const Rgba8 clear = list.clearColor();
    std::uint32_t packed;
    static_assert(sizeof(packed) == sizeof(clear));
    // Copying the bytes keeps the channel order in memory the same on any endianness.
    std::memcpy(&packed, clear.data(), sizeof(packed));
    for (int y = band.y0; y < band.y1; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(target.row(y)) + band.x0;
        std::fill(row, row + (band.x1 - band.x0), packed);
    }
    Rasterizer raster(target);
    raster.SetScissor(band);
    const auto& vertices = list.vertices();
    const auto& indices = list.indices();
    for (const DrawBatch& batch : list.batches()) {
        if (batch.bounds.Intersect(band).empty()) continue;
        raster.SetClip(batch.state.clip);
        raster.SetSampler(Sampler::Of(batch.state.texture));
        raster.SetTint(batch.state.tint);
        raster.DrawIndexed(vertices, std::span(indices).subspan(batch.firstIndex, batch.indexCount));
    }
}

void SoftwareRenderer::Draw(const DrawList& list, Image& target, std::optional<PixelRect> region) {
    const PixelRect whole = list.screen().Intersect({0, 0, target.width(), target.height()});
    const PixelRect area = region ? region->Intersect(whole) : whole;
    if (area.empty()) return;
    const int rows = area.y1 - area.y0;
    const long long byArea = std::max(1LL, area.area() / kMinBandPixels);
    // For example, 8 threads and a 1920x1080 area give min(8, 68, 126) = 8 bands; a 200x20 area
    // gives 1.
    const int count = static_cast<int>(
        std::max(1LL, std::min({static_cast<long long>(threads()), (rows + kMinBandRows - 1LL) / kMinBandRows, byArea})));
    if (count == 1) {
        DrawBand(list, target, area);
        return;
    }
    const std::function<void(int)> job = [&](int i) {
        // Each band ends where the next begins: 100 rows in 3 bands split at 0, 33, 66 and 100.
        const int y0 = area.y0 + static_cast<int>(static_cast<long long>(rows) * i / count);
        const int y1 = area.y0 + static_cast<int>(static_cast<long long>(rows) * (i + 1) / count);
        DrawBand(list, target, {area.x0, y0, area.x1, y1});
    };
    RunBands(count, job);
}

}  // namespace ardel::engine::render::software
