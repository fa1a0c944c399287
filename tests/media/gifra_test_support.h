#pragma once
// Shared by the image-view tests: GIF and PNG fixtures, and a scene on a
// fixed 20 ms clock with the root "Ardel", a canvas and views on raw images.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/support/solid_png.h"
#include "engine/base/application.h"
#include "engine/base/log.h"
#include "engine/scene/engine.h"
#include "engine/scene/scene_object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/raw_image.h"
#include "engine/ui/rect_node.h"
#include "media/gif/gif_files.h"
#include "media/gif/gifra_image.h"
#include "support/temp_dir.h"
#include "tests/support/gif_writer.h"

namespace ardel::giftest {

// frames solid frames of 4x2 in palette colours 0, 1, 2, ... with the given
// delays (hundredths), and a loop block when loop is set.
inline std::string SolidGif(const std::vector<int>& delays, std::optional<int> loop = 0, int w = 4, int h = 2) {
    testsupport::GifDesc g;
    g.width = w;
    g.height = h;
    g.palette = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};
    g.loop = loop;
    for (std::size_t i = 0; i < delays.size(); ++i) g.frames.push_back(testsupport::SolidFrame(g, static_cast<std::uint8_t>(i % 4), delays[i]));
    return testsupport::WriteGif(g);
}

using testsupport::SolidPng;

class ViewFixture {
public:
    ViewFixture() : engine(std::make_unique<engine::FixedClock>(0.02)) {
        engine::Application::SetPersistentDataPath(dir.path());
        engine.SetScreenSize(400, 300);
        root = engine.CreateObject("Ardel");
        canvas = engine.CreateObject("canvas");
        canvas->AddComponent<engine::Canvas>();
        logId = engine::Log::AddListener([this](const engine::LogEntry& e) { logs.push_back(e.condition); });
        gif::GifraImage::cacheImgFile().clear();
        gif::GifraImage::cacheFirstTexureFile().clear();
        gif::GifraImage::cachePngTexureFile().clear();
    }
    ~ViewFixture() {
        engine::Log::RemoveListener(logId);
        engine::Application::SetPersistentDataPath({});
    }

    // A view of the given width on a raw image; its first frame has run.
    gif::GifraImage* View(const std::string& name, float width = 100, bool active = true) {
        auto* obj = engine.CreateObject(name, canvas);
        obj->SetActive(active);
        obj->AddComponent<engine::RectNode>()->SetSizeDelta({width, 50});
        obj->AddComponent<engine::RawImage>();
        auto* view = obj->AddComponent<gif::GifraImage>();
        engine.Tick();
        return view;
    }
    void Put(const std::string& url, const std::string& bytes) {
        ASSERT_TRUE(gif::WriteLocalFile(gif::LocalFilePath(url, std::nullopt), bytes));
    }
    int Count(const std::string& line) const {
        int n = 0;
        for (const auto& l : logs) n += l == line;
        return n;
    }
    void Ticks(int n) {
        for (int i = 0; i < n; ++i) engine.Tick();
    }

    testsupport::TempDir dir{"gifra"};
    engine::Engine engine;
    engine::SceneObject* root = nullptr;
    engine::SceneObject* canvas = nullptr;
    std::vector<std::string> logs;
    std::uint64_t logId = 0;
};

}  // namespace ardel::giftest
