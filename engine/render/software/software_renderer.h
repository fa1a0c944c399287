#pragma once
// The software backend: draws a DrawList into an Image on the CPU, the same
// bytes on every machine. Snapshots, headless runs and windows without GL
// use it.
//
// A frame is cut into horizontal bands drawn at once on worker threads (one
// per core unless set), joined before Draw returns; every pixel goes through
// the same steps in the same order whatever the band, so any thread count
// gives the bytes one thread gives.
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "engine/render/draw_list.h"
#include "engine/render/image.h"

namespace ardel::engine::render::software {

class SoftwareRenderer {
public:
    SoftwareRenderer() = default;
    ~SoftwareRenderer();
    SoftwareRenderer(const SoftwareRenderer&) = delete;
    SoftwareRenderer& operator=(const SoftwareRenderer&) = delete;

    // Threads a frame is drawn on: 0 is one per core (the default), 1 draws
    // on the calling thread alone.
    void SetThreads(int threads);
    int threads() const;

    // Clears `region` of the image (nullopt: all of it) to the list's clear
    // colour and draws every batch into it. The image must already have the
    // list's size.
    void Draw(const DrawList& list, Image& target, std::optional<PixelRect> region = std::nullopt);

private:
    void DrawBand(const DrawList& list, Image& target, const PixelRect& band);
    // Runs job(0..count-1) on the workers and this thread; returns when all ran.
    void RunBands(int count, const std::function<void(int)>& job);
    void StopWorkers();

    int m_threads = 0;
    std::vector<std::thread> m_workers;
    std::mutex m_mutex;
    std::condition_variable m_wake, m_done;
    const std::function<void(int)>* m_job = nullptr;
    int m_jobCount = 0, m_nextBand = 0, m_pending = 0;
    std::uint64_t m_round = 0;
    bool m_stop = false;
};

}  // namespace ardel::engine::render::software
