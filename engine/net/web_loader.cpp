#include "engine/net/web_loader.h"

#include <stdexcept>

namespace ardel::engine {

WebLoad::WebLoad(std::string url, bool useCache) : m_url(url), m_state(std::make_shared<State>()) {
    // The completion holds the state, not the loader: it may outlive a
    // loader whose task was stopped.
    m_request = HttpRequest::Create(
        HttpMethod::Get, std::move(url),
        [state = m_state](HttpRequest& request, std::shared_ptr<const HttpResponse> resp) {
            state->done = true;
            if (!resp) {
                state->error = request.errorText().empty() ? "no response" : request.errorText();
            } else {
                state->status = resp->status;
                if (resp->IsSuccessStatusCode()) {
                    state->body = resp->body;
                } else {
                    state->error = "HTTP " + std::to_string(resp->status);
                }
            }
            state->wait.Wake();
        });
    m_request->SetUseCache(useCache);
    m_request->Send();
}

WebLoad::~WebLoad() {
    if (m_request) m_request->Abort();
}

ExternalWait& WebLoad::wait() {
    // An external wait that is never woken would hold the task for ever.
    if (m_state->done) throw std::logic_error("the web load is done already: " + m_url);
    return m_state->wait;
}

std::shared_ptr<Texture2D> WebLoad::texture() {
    if (!ok()) return nullptr;
    if (!m_state->decoded) {
        m_state->decoded = true;
        auto tex = std::make_shared<Texture2D>("", 0, 0);
        if (tex->LoadImage(m_state->body)) m_state->texture = std::move(tex);
    }
    return m_state->texture;
}

}  // namespace ardel::engine
