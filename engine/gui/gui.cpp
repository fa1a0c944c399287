#include "engine/gui/gui.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <stdexcept>
#include <string>

#include <imgui.h>
#include <imgui_internal.h>

#include "engine/base/blob.h"
#include "engine/base/log.h"
#include "engine/input/input.h"
#include "engine/render/draw_list.h"
#include "engine/render/frame_renderer.h"
#include "engine/scene/engine.h"
#include "engine/text/font.h"

namespace ardel::engine {

namespace {

// ImGui keeps one current context per process; each call into it names ours
// and puts back whatever was current before.
class ContextScope {
public:
    explicit ContextScope(ImGuiContext* context) : m_previous(ImGui::GetCurrentContext()) {
        ImGui::SetCurrentContext(context);
    }
    ~ContextScope() { ImGui::SetCurrentContext(m_previous); }
    ContextScope(const ContextScope&) = delete;
    ContextScope& operator=(const ContextScope&) = delete;

private:
    ImGuiContext* m_previous;
};

// The sizes the atlas holds the font at; other sizes scale the nearest
// larger one down (or the largest up), so text stays sharp at usual sizes.
constexpr float kFontSizes[] = {16.0f, 32.0f};

ImU32 ToImColor(const Color& c) {
    const Color32 c32 = ToColor32(c);
    return IM_COL32(c32.r, c32.g, c32.b, c32.a);
}

std::string Text(std::string_view text) { return std::string(text); }

// A font file FreeType loads and ImGui's reader takes (a TrueType, OpenType
// or collection header), or nullopt.
std::optional<std::string> UsableFontBytes(const std::filesystem::path& path) {
    if (path.empty()) return std::nullopt;
    auto read = ReadFileBytes(path);
    if (!read) return std::nullopt;
    std::string bytes = std::move(*read);
    if (bytes.size() < 12 || bytes.size() > (1u << 28)) return std::nullopt;
    const std::string_view magic(bytes.data(), 4);
    if (magic != std::string_view("\0\1\0\0", 4) && magic != "true" && magic != "OTTO" && magic != "ttcf") {
        return std::nullopt;
    }
    try {
        text::Font::FromBytes(bytes, path.string());
    } catch (const std::exception&) {
        return std::nullopt;
    }
    return bytes;
}

void RequireFinite(const char* what, std::initializer_list<float> values) {
    for (float v : values) {
        if (!std::isfinite(v)) throw std::invalid_argument(std::string("Gui.") + what + ": numbers must be finite");
    }
}

}  // namespace

Gui::Gui(Engine& engine) : m_engine(engine), m_drawn(std::make_shared<DrawnFrame>()) {
    ImGuiContext* previous = ImGui::GetCurrentContext();
    m_context = ImGui::CreateContext();
    ImGui::SetCurrentContext(m_context);
    ImGuiIO& io = ImGui::GetIO();
    // Nothing of the GUI's state goes to files: a run is its inputs alone.
    io.IniFilename = nullptr;
    io.LogFilename = nullptr;
    io.BackendFlags |= ImGuiBackendFlags_RendererHasVtxOffset;
    io.ConfigInputTextCursorBlink = false;

    // The engine's default font (DejaVu Sans) when it loads, else ImGui's
    // built-in one. ImGui stops the process on a file it cannot read, so
    // the bytes are read and checked here first.
    if (std::optional<std::string> bytes = UsableFontBytes(text::Font::DefaultFontPath())) {
        for (float size : kFontSizes) {
            ImFontConfig config;
            config.OversampleH = 1;
            config.OversampleV = 1;
            config.PixelSnapH = true;
            void* copy = IM_ALLOC(bytes->size());
            std::memcpy(copy, bytes->data(), bytes->size());
            if (ImFont* font = io.Fonts->AddFontFromMemoryTTF(copy, static_cast<int>(bytes->size()), size, &config)) {
                m_fonts.emplace_back(size, font);
            }
        }
    }
    if (m_fonts.empty()) {
        ImFont* font = io.Fonts->AddFontDefault();
        m_fonts.emplace_back(font->FontSize, font);
    }
    unsigned char* texels = nullptr;
    int w = 0, h = 0;
    io.Fonts->GetTexDataAsRGBA32(&texels, &w, &h);
    m_drawn->atlas.assign(texels, texels + static_cast<std::size_t>(w) * h * 4);
    m_drawn->atlasWidth = w;
    m_drawn->atlasHeight = h;
    io.Fonts->SetTexID(reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(1)));
    // The fonts are built and their texels copied: the atlas's own pixels and
    // the font files it read (one copy per size) are not needed again.
    io.Fonts->ClearTexData();
    io.Fonts->ClearInputData();
    ImGui::SetCurrentContext(previous);

    m_hook = engine.AddFrameHook(FramePhase::GUI, [this] { Step(); });
    // The renderer holds the drawn frame, not the Gui: either may go first.
    render::FrameRenderer::Of(engine).options().overlays.push_back(
        [drawn = m_drawn, key = render::NewTextureKey()](render::DrawList& list) {
            render::DrawState state;
            state.texture = {drawn->atlas.data(), drawn->atlasWidth, drawn->atlasHeight, FilterMode::Bilinear,
                             TextureWrapMode::Clamp, key, 1};
            thread_local std::vector<render::RasterVertex> vertices;
            vertices.resize(drawn->vertices.size());
            for (std::size_t i = 0; i < vertices.size(); ++i) {
                const DrawnVertex& v = drawn->vertices[i];
                vertices[i] = {v.x, v.y, v.u, v.v, v.color};
            }
            const std::uint32_t base = list.AddVertices(vertices);
            for (const DrawCommand& cmd : drawn->commands) {
                state.clip = render::PixelRect{cmd.clipX0, cmd.clipY0, cmd.clipX1, cmd.clipY1};
                list.AddTriangles(state, cmd.indices, base, static_cast<std::uint32_t>(vertices.size()));
            }
        });
}

Gui::~Gui() {
    if (m_context) ImGui::DestroyContext(m_context);
}

Gui& Gui::Of(Engine& engine) { return engine.Service<Gui>(); }

std::uint64_t Gui::AddCallback(std::function<void()> draw, std::function<bool()> alive) {
    if (!draw) throw std::invalid_argument("Gui.AddCallback: no function");
    const std::uint64_t id = m_nextId++;
    m_callbacks.push_back({id, std::move(draw), std::move(alive)});
    return id;
}

bool Gui::RemoveCallback(std::uint64_t id) {
    for (Entry& e : m_callbacks) {
        if (e.id == id && e.draw) {
            // Emptied, not erased: the step may be walking the list.
            e.draw = nullptr;
            e.alive = nullptr;
            return true;
        }
    }
    return false;
}

std::size_t Gui::callbackCount() const {
    return static_cast<std::size_t>(std::count_if(m_callbacks.begin(), m_callbacks.end(), [](const Entry& e) {
        return static_cast<bool>(e.draw);
    }));
}

void Gui::Step() {
    ContextScope scope(m_context);
    ImGuiIO& io = ImGui::GetIO();
    const float w = static_cast<float>(std::max(0, m_engine.screenWidth()));
    const float h = static_cast<float>(std::max(0, m_engine.screenHeight()));
    io.DisplaySize = ImVec2(w, h);
    // ImGui needs time to pass; the first frame of a run may have none.
    io.DeltaTime = std::max(static_cast<float>(m_engine.time().unscaledDeltaTime), 1e-4f);
    const Input& input = Input::Of(m_engine);
    if (input.mousePresent()) {
        const Vector2 p = input.mousePosition();
        io.MousePos = ImVec2(p.x, h - p.y);
    } else {
        io.MousePos = ImVec2(-FLT_MAX, -FLT_MAX);
    }
    // A press and release between two frames still shows as a press this
    // frame (and the release next frame), so quick clicks are not lost.
    for (int b = 0; b < 3; ++b) io.MouseDown[b] = input.GetMouseButton(b) || input.GetMouseButtonDown(b);
    const Vector2 wheel = input.mouseScrollDelta();
    io.MouseWheel = wheel.y;
    io.MouseWheelH = -wheel.x;  // ImGui scrolls left for a positive value

    ImGui::NewFrame();
    m_inFrame = true;
    const std::size_t count = m_callbacks.size();
    for (std::size_t i = 0; i < count; ++i) {
        // By index and copied: a callback may add or remove callbacks.
        if (!m_callbacks[i].draw) continue;
        if (m_callbacks[i].alive && !m_callbacks[i].alive()) {
            m_callbacks[i].draw = nullptr;
            continue;
        }
        auto draw = m_callbacks[i].draw;
        try {
            draw();
        } catch (...) {
            Log::Exception(std::current_exception());
        }
        // Whatever a callback left open (or a failing one left behind) is
        // closed, so the next callback starts at the top level.
        while (!m_scopes.empty()) CloseScope();
    }
    m_inFrame = false;
    std::erase_if(m_callbacks, [](const Entry& e) { return !e.draw; });
    ImGui::Render();
    KeepDrawData();
}

void Gui::KeepDrawData() {
    DrawnFrame& out = *m_drawn;
    out.vertices.clear();
    out.commands.clear();
    const ImDrawData* data = ImGui::GetDrawData();
    if (!data || !data->Valid) return;
    const float atlasV = 1.0f;  // ImGui's v = 0 is the atlas's top row; the rasterizer's is the bottom
    for (int n = 0; n < data->CmdListsCount; ++n) {
        const ImDrawList* list = data->CmdLists[n];
        const auto base = static_cast<std::uint32_t>(out.vertices.size());
        for (const ImDrawVert& v : list->VtxBuffer) {
            const Color32 c{static_cast<std::uint8_t>(v.col & 0xff), static_cast<std::uint8_t>((v.col >> 8) & 0xff),
                            static_cast<std::uint8_t>((v.col >> 16) & 0xff), static_cast<std::uint8_t>(v.col >> 24)};
            out.vertices.push_back({v.pos.x, v.pos.y, v.uv.x, atlasV - v.uv.y, c});
        }
        for (const ImDrawCmd& cmd : list->CmdBuffer) {
            if (cmd.UserCallback || cmd.ElemCount == 0) continue;
            DrawCommand dc;
            // As a GPU scissor would take it: whole pixels, the edges truncated.
            dc.clipX0 = static_cast<int>(std::max(cmd.ClipRect.x, 0.0f));
            dc.clipY0 = static_cast<int>(std::max(cmd.ClipRect.y, 0.0f));
            dc.clipX1 = static_cast<int>(std::clamp(cmd.ClipRect.z, 0.0f, 16384.0f));
            dc.clipY1 = static_cast<int>(std::clamp(cmd.ClipRect.w, 0.0f, 16384.0f));
            if (dc.clipX1 <= dc.clipX0 || dc.clipY1 <= dc.clipY0) continue;
            dc.indices.reserve(cmd.ElemCount);
            for (unsigned i = 0; i < cmd.ElemCount; ++i) {
                dc.indices.push_back(base + cmd.VtxOffset + list->IdxBuffer[static_cast<int>(cmd.IdxOffset + i)]);
            }
            out.commands.push_back(std::move(dc));
        }
    }
}

void Gui::Require(const char* what) const {
    if (!m_inFrame) throw std::logic_error(std::string("Gui.") + what + ": only inside a GUI callback");
}

void Gui::BeforeItem() {
    if (!m_scopes.empty() && m_scopes.back().kind == ScopeKind::Horizontal && m_scopes.back().items++ > 0) {
        ImGui::SameLine();
    }
}

void Gui::AfterItem() {
    const ImVec2 min = ImGui::GetItemRectMin(), max = ImGui::GetItemRectMax();
    m_lastItem = {min.x, min.y, max.x - min.x, max.y - min.y};
}

void Gui::Hint(std::string_view hint) {
    if (hint.empty() || !ImGui::IsItemHovered()) return;
    ImGui::BeginTooltip();
    ImGui::TextUnformatted(hint.data(), hint.data() + hint.size());
    ImGui::EndTooltip();
}

float Gui::defaultFontSize() const { return m_fonts.front().first; }

Rect Gui::TitleStrip() const {
    ContextScope scope(m_context);
    const ImGuiStyle& style = ImGui::GetStyle();
    return {0, 0, 100000.0f, defaultFontSize() + style.FramePadding.y * 2};
}

ImFont* Gui::FontFor(float size, float* scale) const {
    for (const auto& [nominal, font] : m_fonts) {
        if (nominal >= size) {
            *scale = size / nominal;
            return font;
        }
    }
    *scale = size / m_fonts.back().first;
    return m_fonts.back().second;
}

// --- windows

Rect Gui::Window(int id, std::string_view title, const Rect& rect, const std::function<void()>& content,
                 std::optional<Rect> dragArea) {
    BeginWindow(id, title, rect, dragArea);
    const std::size_t depth = m_scopes.size();
    try {
        if (content) content();
    } catch (...) {
        while (m_scopes.size() >= depth) CloseScope();
        throw;
    }
    while (m_scopes.size() > depth) CloseScope();
    return EndWindow();
}

void Gui::BeginWindow(int id, std::string_view title, const Rect& rect, std::optional<Rect> dragArea) {
    Require("Window");
    RequireFinite("Window", {rect.x, rect.y, rect.width, rect.height});
    if (dragArea) RequireFinite("Window", {dragArea->x, dragArea->y, dragArea->width, dragArea->height});
    Rect r = rect;
    if (m_drag && m_drag->window == id) {
        if (ImGui::IsMouseDown(ImGuiMouseButton_Left)) {
            const ImVec2 mouse = ImGui::GetIO().MousePos;
            r.x = mouse.x - m_drag->grab.x;
            r.y = mouse.y - m_drag->grab.y;
        } else {
            m_drag.reset();
        }
    }
    ImGui::SetNextWindowPos(ImVec2(r.x, r.y), ImGuiCond_Always);
    ImGui::SetNextWindowSize(ImVec2(r.width, r.height), ImGuiCond_Always);
    // The id after "###" names the window, so the title may change freely.
    const std::string name = Text(title) + "###ardel.window." + std::to_string(id);
    // Moving is ours (the drag area), so ImGui's own is off.
    const ImGuiWindowFlags flags = ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoCollapse |
                                   ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoScrollbar |
                                   ImGuiWindowFlags_NoScrollWithMouse;
    ImGui::Begin(name.c_str(), nullptr, flags);
    Scope window;
    window.id = id;
    window.rect = r;
    window.dragArea = dragArea;
    m_scopes.push_back(window);
}

Rect Gui::EndWindow() {
    Require("EndWindow");
    if (m_scopes.empty() || m_scopes.back().kind != ScopeKind::Window) {
        throw std::logic_error("Gui.EndWindow: no window is open here");
    }
    const Scope s = m_scopes.back();
    // A press on the drag area (not on a widget in it) starts a drag.
    if (s.dragArea && ImGui::IsMouseClicked(ImGuiMouseButton_Left) && !ImGui::IsAnyItemActive() &&
        ImGui::IsWindowHovered(ImGuiHoveredFlags_ChildWindows)) {
        const ImVec2 mouse = ImGui::GetIO().MousePos;
        const Vector2 local{mouse.x - s.rect.x, mouse.y - s.rect.y};
        const Rect& a = *s.dragArea;
        if (local.x >= a.x && local.x < a.xMax() && local.y >= a.y && local.y < a.yMax() && local.x < s.rect.width &&
            local.y < s.rect.height) {
            m_drag = Drag{s.id, local};
        }
    }
    ImGui::End();
    m_scopes.pop_back();
    m_lastItem = s.rect;
    return s.rect;
}

// --- scroll views

void Gui::BeginScrollView(int id, const Rect& rect, Vector2 scroll, ScrollBars bars) {
    BeginScrollViewAt(id, Vector2{rect.x, rect.y}, Vector2{rect.width, rect.height}, scroll, bars);
}

void Gui::BeginScrollView(int id, Vector2 size, Vector2 scroll, ScrollBars bars) {
    BeginScrollViewAt(id, std::nullopt, size, scroll, bars);
}

void Gui::BeginScrollViewAt(int id, std::optional<Vector2> position, Vector2 size, Vector2 scroll,
                            ScrollBars bars) {
    Require("BeginScrollView");
    RequireFinite("BeginScrollView", {size.x, size.y, bars.width, bars.thumbLength});
    if (position) RequireFinite("BeginScrollView", {position->x, position->y});
    // Past the end (even an infinite request) is the end: ImGui clamps it,
    // but takes FLT_MAX itself for "no position asked for".
    auto bound = [](float v) { return std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1e9f); };
    scroll = {bound(scroll.x), bound(scroll.y)};
    BeforeItem();
    if (position) ImGui::SetCursorPos(ImVec2(position->x, position->y));
    Scope s;
    s.kind = ScopeKind::ScrollView;
    s.id = id;
    if (bars.width > 0) {
        ImGui::PushStyleVar(ImGuiStyleVar_ScrollbarSize, bars.width);
        ++s.styleVars;
    }
    if (bars.thumbLength > 0) {
        ImGui::PushStyleVar(ImGuiStyleVar_GrabMinSize, bars.thumbLength);
        ++s.styleVars;
    }
    const ImGuiID key = ImGui::GetID(("ardel.scroll." + std::to_string(id)).c_str());
    s.scrollKey = key;
    // The caller's position wins unless it is the one reported last frame,
    // in which case ImGui's own (wheel, scroll bar drag) goes on.
    auto last = m_reportedScroll.find(key);
    if (last == m_reportedScroll.end() || !(last->second == scroll)) {
        ImGui::SetNextWindowScroll(ImVec2(scroll.x, scroll.y));
    }
    ImGui::BeginChild(key, ImVec2(size.x, size.y), false, ImGuiWindowFlags_HorizontalScrollbar);
    m_scopes.push_back(s);
}

Vector2 Gui::EndScrollView() {
    Require("EndScrollView");
    if (m_scopes.empty() || m_scopes.back().kind != ScopeKind::ScrollView) {
        throw std::logic_error("Gui.EndScrollView: no scroll view is open here");
    }
    const Scope s = m_scopes.back();
    const Vector2 now{ImGui::GetScrollX(), ImGui::GetScrollY()};
    ImGui::EndChild();
    if (s.styleVars > 0) ImGui::PopStyleVar(s.styleVars);
    m_scopes.pop_back();
    m_reportedScroll[s.scrollKey] = now;
    AfterItem();
    return now;
}

// --- widgets

void Gui::Label(std::string_view text, float fontSize, std::optional<Color> colour) {
    Require("Label");
    RequireFinite("Label", {fontSize});
    BeforeItem();
    float scale = 1.0f;
    // Capped as the text renderer caps its pixel sizes.
    ImFont* font = FontFor(fontSize > 0 ? std::min(fontSize, 512.0f) : defaultFontSize(), &scale);
    ImGui::PushFont(font);
    ImGui::SetWindowFontScale(scale);
    if (colour) ImGui::PushStyleColor(ImGuiCol_Text, ToImColor(*colour));
    ImGui::TextUnformatted(text.data(), text.data() + text.size());
    if (colour) ImGui::PopStyleColor();
    ImGui::SetWindowFontScale(1.0f);
    ImGui::PopFont();
    AfterItem();
}

bool Gui::Button(std::string_view text, std::string_view hint) {
    Require("Button");
    BeforeItem();
    const bool pressed = ImGui::Button(Text(text).c_str());
    AfterItem();
    Hint(hint);
    return pressed;
}

bool Gui::Toggle(std::string_view text, bool value, std::string_view hint) {
    Require("Toggle");
    BeforeItem();
    bool v = value;
    ImGui::Checkbox(Text(text).c_str(), &v);
    AfterItem();
    Hint(hint);
    return v;
}

void Gui::BeginHorizontal() {
    Require("BeginHorizontal");
    BeforeItem();
    ImGui::BeginGroup();
    Scope row;
    row.kind = ScopeKind::Horizontal;
    m_scopes.push_back(row);
}

void Gui::EndHorizontal() {
    Require("EndHorizontal");
    if (m_scopes.empty() || m_scopes.back().kind != ScopeKind::Horizontal) {
        throw std::logic_error("Gui.EndHorizontal: no horizontal row is open here");
    }
    CloseScope();
    AfterItem();
}

void Gui::CloseScope() {
    const Scope s = m_scopes.back();
    switch (s.kind) {
        case ScopeKind::Window:
            ImGui::End();
            break;
        case ScopeKind::ScrollView:
            ImGui::EndChild();
            if (s.styleVars > 0) ImGui::PopStyleVar(s.styleVars);
            break;
        case ScopeKind::Horizontal:
            ImGui::EndGroup();
            break;
    }
    m_scopes.pop_back();
}

}  // namespace ardel::engine
