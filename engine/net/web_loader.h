#pragma once
// The engine's web loader: a GET whose outcome a frame task awaits.
//
//   FrameTask Fetch(std::string url) {
//       WebLoad load(url);
//       co_await load.wait();
//       if (load.ok()) use(load.bytes()); else Log::Warning(load.error());
//       auto tex = load.texture();   // decoded on first call; null if not an image
//   }
//
// The request goes out when the WebLoad is made (on the main thread, with an
// engine running); it completes during a later frame's processing. A task that
// is stopped meanwhile is simply not resumed. Dropping the WebLoad aborts the
// request.
#include <memory>
#include <string>

#include "engine/tasks/frame_task.h"
#include "engine/net/http_client.h"
#include "engine/assets/assets.h"

namespace ardel::engine {

class WebLoad {
public:
    // Throws std::invalid_argument for a URL that is not an http or https URL.
    explicit WebLoad(std::string url, bool useCache = true);
    ~WebLoad();
    WebLoad(const WebLoad&) = delete;
    WebLoad& operator=(const WebLoad&) = delete;

    // co_await load.wait() resumes the task once the request is done. Throws
    // std::logic_error when it is done already (test isDone() first).
    ExternalWait& wait();
    bool isDone() const { return m_state->done; }
    // Done with a success status.
    bool ok() const { return m_state->done && m_state->error.empty(); }
    // Empty on success; otherwise the failure ("HTTP 404", "timeout ...").
    const std::string& error() const { return m_state->error; }
    long status() const { return m_state->status; }
    const std::string& bytes() const { return m_state->body; }
    const std::string& url() const { return m_url; }
    // The body decoded as an image, made on first call; null when the load
    // failed or the body is not a PNG or JPEG image.
    std::shared_ptr<Texture2D> texture();

private:
    struct State {
        bool done = false;
        long status = 0;
        std::string error;
        std::string body;
        ExternalWait wait;
        std::shared_ptr<Texture2D> texture;
        bool decoded = false;
    };
    std::string m_url;
    std::shared_ptr<State> m_state;
    std::shared_ptr<HttpRequest> m_request;
};

}  // namespace ardel::engine
