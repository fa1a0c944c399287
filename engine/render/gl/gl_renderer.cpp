/*
 * Draws a DrawList with OpenGL into the framebuffer that is bound, and reads the pixels back as an
 * Image. The constructor links two programs over one vertex stage and records the vertex layout;
 * Draw uploads the whole list's vertices and indices once, then issues one call per batch that its
 * clip leaves visible. Bind caches uploaded textures by key, and Draw ends by dropping those
 * unused for some frames, by the count in m_frame. The GL context must be current for
 * construction, every call and destruction, since the objects belong to it.
 */
#include "engine/render/gl/gl_renderer.h"

#include <epoxy/gl.h>

#include <cstring>
#include <optional>
#include <vector>

namespace ardel::engine::render::gl {

namespace {

// Positions arrive in pixels, y down; the texture's rows were uploaded top
// first, so the texture's t runs down while the vertices' v runs up.
constexpr const char* kVertex = R"(
layout(location = 0) in vec2 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform vec2 uScreen;
uniform vec4 uTint;
out vec2 vUv;
out vec4 vColor;
void main() {
    vUv = vec2(aUv.x, 1.0 - aUv.y);
    vColor = aColor * uTint;
    gl_Position = vec4(aPos.x / uScreen.x * 2.0 - 1.0, 1.0 - aPos.y / uScreen.y * 2.0, 0.0, 1.0);
}
)";

// Two programs rather than one branch: a software GL runs a branch on a
// uniform per fragment, and the textured one is what sprites need fastest.
constexpr const char* kTextured = R"(
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uTexture;
out vec4 fragColor;
void main() {
    fragColor = texture(uTexture, vUv) * vColor;
}
)";

// For batches without texels: the vertex colour times the tint, just as a white texture would
// give.
constexpr const char* kPlain = R"(
in vec2 vUv;
in vec4 vColor;
out vec4 fragColor;
void main() {
    fragColor = vColor;
}
)";

// glGetString answers null on an error, from which a std::string must not be built; the result is
// then empty.
std::string GlString(GLenum name) {
    const auto* s = reinterpret_cast<const char*>(glGetString(name));
    return s ? s : "";
}

// The caller owns the shader returned and must delete it; on failure it is deleted here and the GL
// log goes into the exception.
unsigned Compile(GLenum kind, const std::string& source) {
    const GLuint shader = glCreateShader(kind);
    const char* text = source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[1024] = {};
        glGetShaderInfoLog(shader, sizeof log - 1, nullptr, log);
        glDeleteShader(shader);
        throw GlError(std::string("a shader did not compile: ") + log);
    }
    return shader;
}

}  // namespace

GlRenderer::Program GlRenderer::Link(const std::string& vertex, const std::string& fragment) {
    const GLuint vs = Compile(GL_VERTEX_SHADER, vertex);
    GLuint fs = 0;
    try {
        fs = Compile(GL_FRAGMENT_SHADER, fragment);
    } catch (...) {
        // The vertex shader has no other owner yet, so it would leak if the fragment stage threw.
        glDeleteShader(vs);
        throw;
    }
    Program p;
    p.id = glCreateProgram();
    glAttachShader(p.id, vs);
    glAttachShader(p.id, fs);
    glLinkProgram(p.id);
    // Deleting an attached shader only marks it; GL frees it together with the program.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint linked = 0;
    glGetProgramiv(p.id, GL_LINK_STATUS, &linked);
    if (!linked) {
        glDeleteProgram(p.id);
        throw GlError("the shaders did not link");
    }
    p.uScreen = glGetUniformLocation(p.id, "uScreen");
    p.uTint = glGetUniformLocation(p.id, "uTint");
    const GLint texture = glGetUniformLocation(p.id, "uTexture");
    if (texture >= 0) {
        glUseProgram(p.id);
        // A sampler's unit is stored in the program, so setting it once to unit 0, the one Draw
        // binds on, is enough. The plain program has no uTexture, gets location -1 and skips this.
        glUniform1i(texture, 0);
        glUseProgram(0);
    }
    return p;
}

GlRenderer::GlRenderer() {
    m_renderer = GlString(GL_RENDERER);
    m_version = GlString(GL_VERSION);
    const bool es = !epoxy_is_desktop_gl();
    const int version = epoxy_gl_version();
    // The version is major times ten plus minor, so desktop 3.2 gives 32 and is refused while ES
    // 3.0 gives 30 and passes.
    if (es ? version < 30 : version < 33) {
        throw GlError("OpenGL " + m_version + " is older than 3.3 core (or ES 3.0)");
    }
    // GLSL wants the version line before all else, so the header goes in front of each source. ES
    // has no default float precision in fragment shaders, hence the extra line.
    const std::string header = es ? "#version 300 es\nprecision highp float;\n" : "#version 330 core\n";
    m_textured = Link(header + kVertex, header + kTextured);
    try {
        m_plain = Link(header + kVertex, header + kPlain);
    } catch (...) {
        // A constructor that throws never reaches the destructor, so the first program is released
        // by hand.
        glDeleteProgram(m_textured.id);
        throw;
    }

    glGenVertexArrays(1, &m_vao);
    glGenBuffers(1, &m_vbo);
    glGenBuffers(1, &m_ebo);
    // Bound before the rest because the vertex array records the element buffer binding and, with
    // each attribute pointer, the array buffer bound at that moment.
    glBindVertexArray(m_vao);
    glBindBuffer(GL_ARRAY_BUFFER, m_vbo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_ebo);
    const auto stride = static_cast<GLsizei>(sizeof(RasterVertex));
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(RasterVertex, x)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(RasterVertex, u)));
    glEnableVertexAttribArray(2);
    // GL_TRUE scales the bytes to 0..1, so 255 reaches the shader as 1.0.
    glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                          reinterpret_cast<void*>(offsetof(RasterVertex, color)));
    glBindVertexArray(0);
}

GlRenderer::~GlRenderer() {
    for (auto& [key, t] : m_textures) glDeleteTextures(1, &t.texture);
    glDeleteBuffers(1, &m_vbo);
    glDeleteBuffers(1, &m_ebo);
    glDeleteVertexArrays(1, &m_vao);
    glDeleteProgram(m_textured.id);
    glDeleteProgram(m_plain.id);
}

// Uploads texels only for a new key or a changed generation; otherwise it just binds. The texture
// is left bound on the active unit, which Draw sets to 0 beforehand.
unsigned GlRenderer::Bind(const TextureRef& ref) {
    auto [it, fresh] = m_textures.try_emplace(ref.key);
    Uploaded& t = it->second;
    if (fresh) glGenTextures(1, &t.texture);
    glBindTexture(GL_TEXTURE_2D, t.texture);
    if (fresh || t.generation != ref.generation) {
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        // The same size lets the texels be replaced in the existing storage; a new texture or
        // another size needs storage allocated.
        if (!fresh && t.width == ref.width && t.height == ref.height) {
            glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, ref.width, ref.height, GL_RGBA, GL_UNSIGNED_BYTE, ref.texels);
        } else {
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, ref.width, ref.height, 0, GL_RGBA, GL_UNSIGNED_BYTE, ref.texels);
        }
        t.generation = ref.generation;
        t.width = ref.width;
        t.height = ref.height;
    }
    // Filter and wrap belong to the texture object and can change without a new generation, so
    // they are set on each bind. GL's default minifying filter expects mipmaps, which are not made
    // here.
    const GLint filter = ref.filter == FilterMode::Point ? GL_NEAREST : GL_LINEAR;
    const GLint wrap = ref.wrap == TextureWrapMode::Repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    t.lastFrame = m_frame;
    return t.texture;
}

void GlRenderer::Draw(const DrawList& list) {
    ++m_frame;
    const int w = list.width(), h = list.height();
    glViewport(0, 0, w, h);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    // The scissor test also limits glClear, so it has to be off before the clear.
    glDisable(GL_SCISSOR_TEST);
    const Rgba8 c = list.clearColor();
    glClearColor(c[0] / 255.0f, c[1] / 255.0f, c[2] / 255.0f, c[3] / 255.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    if (w <= 0 || h <= 0) return;

    glActiveTexture(GL_TEXTURE0);
    glEnable(GL_BLEND);
    // Alpha has its own factors so that coverage adds up: 0.5 over 0.5 gives 0.5 + 0.5 * 0.5 =
    // 0.75, where the colour factors would give 0.5.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glBindVertexArray(m_vao);
    glBindBuffer(GL_ARRAY_BUFFER, m_vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(list.vertices().size() * sizeof(RasterVertex)),
                 list.vertices().data(), GL_STREAM_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_ebo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(list.indices().size() * sizeof(std::uint32_t)),
                 list.indices().data(), GL_STREAM_DRAW);

    // State is set only where a batch differs from the one before.
    const Program* program = nullptr;
    // Starts empty each frame, so a texture's first use in a frame goes through Bind, which stamps
    // lastFrame and keeps it from being dropped below.
    std::optional<TextureRef> bound;
    std::optional<Color32> tint;
    bool scissor = false;
    for (const DrawBatch& batch : list.batches()) {
        const DrawState& s = batch.state;
        if (s.clip) {
            const PixelRect r = s.clip->Intersect(list.screen());
            // Nothing of the batch would show. The scissor state is left as it was, and the next
            // batch drawn sets its own.
            if (r.empty()) continue;
            if (!scissor) glEnable(GL_SCISSOR_TEST);
            scissor = true;
            // In an image 100 rows tall, rows 10 to 30 become a box starting at y 70 and 20 high.
            glScissor(r.x0, h - r.y1, r.x1 - r.x0, r.y1 - r.y0);  // GL's rows count from the bottom
        } else if (scissor) {
            glDisable(GL_SCISSOR_TEST);
            scissor = false;
        }
        const bool textured = s.texture.texels != nullptr;
        const Program* want = textured ? &m_textured : &m_plain;
        if (want != program) {
            program = want;
            glUseProgram(program->id);
            glUniform2f(program->uScreen, static_cast<float>(w), static_cast<float>(h));
            // Uniform values belong to a program, so the tint given to the other one says nothing
            // about this one and must be sent again.
            tint.reset();
        }
        if (textured && bound != s.texture) {
            Bind(s.texture);
            bound = s.texture;
        }
        if (tint != s.tint) {
            tint = s.tint;
            glUniform4f(program->uTint, s.tint.r / 255.0f, s.tint.g / 255.0f, s.tint.b / 255.0f, s.tint.a / 255.0f);
        }
        // The last argument is a byte offset into the bound element buffer, not an address:
        // firstIndex 6 becomes 24. Indices already count from the start of the whole vertex array,
        // so no base vertex is needed.
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(batch.indexCount), GL_UNSIGNED_INT,
                       reinterpret_cast<void*>(static_cast<std::uintptr_t>(batch.firstIndex) * sizeof(std::uint32_t)));
    }
    glDisable(GL_SCISSOR_TEST);
    glBindVertexArray(0);

    // Textures no frame has named for a while went with their owners.
    for (auto it = m_textures.begin(); it != m_textures.end();) {
        // A texture last used in frame 5 survives the end of frame 7 (difference 2) and is deleted
        // at the end of frame 8.
        if (m_frame - it->second.lastFrame > 2) {
            glDeleteTextures(1, &it->second.texture);
            it = m_textures.erase(it);
        } else {
            ++it;
        }
    }
}

void GlRenderer::ReadPixels(int width, int height, Image& out) {
    out.Reset(width, height, {0, 0, 0, 255});
    if (width <= 0 || height <= 0) return;
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    // Widened before multiplying, so a large image does not overflow int.
    std::vector<std::uint8_t> rows(static_cast<std::size_t>(width) * height * 4);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
    // GL's first row is the bottom one; the window has no alpha.
    const std::size_t stride = static_cast<std::size_t>(width) * 4;
    for (int y = 0; y < height; ++y) {
        std::uint8_t* dst = out.row(y);
        // Turns the rows over: with height 3, image row 0 takes GL's row 2.
        std::memcpy(dst, rows.data() + static_cast<std::size_t>(height - 1 - y) * stride, stride);
        for (std::size_t i = 3; i < stride; i += 4) dst[i] = 255;
    }
}

}  // namespace ardel::engine::render::gl
