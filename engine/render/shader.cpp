#include "engine/render/shader.h"

#include "engine/base/log.h"

namespace ardel::engine::render {

namespace {

FragmentState MaterialTint(const Material* material) {
    FragmentState out;
    if (material && material->HasProperty("_Color")) out.tint = ToColor32(material->GetColor("_Color"));
    return out;
}

// The layer matrix works on world positions, which are pixels here, as a
// movie's transforms are (a platform whose world unit is 100 pixels would
// scale by 100 first and back after); its third row is zero, which flattens
// the layer onto z = 0.
void LayerVertex(const Material* material, std::span<ShadedVertex> vertices) {
    if (!material || !material->HasProperty("_Matrix32")) return;
    const Matrix4x4 m = material->GetMatrix("_Matrix32");
    for (ShadedVertex& v : vertices) {
        const double x = v.position.x, y = v.position.y, z = v.position.z;
        const double outX = m(0, 0) * x + m(0, 1) * y + m(0, 2) * z + m(0, 3);
        const double outY = m(1, 0) * x + m(1, 1) * y + m(1, 2) * z + m(1, 3);
        const double outZ = m(2, 0) * x + m(2, 1) * y + m(2, 2) * z + m(2, 3);
        v.position = {static_cast<float>(outX), static_cast<float>(outY), static_cast<float>(outZ)};
    }
}

}  // namespace

ShaderRegistry::ShaderRegistry() {
    Register(std::string(kDefaultShader), Shader{nullptr, &MaterialTint});
    Register(std::string(kLayerShader), Shader{&LayerVertex, &MaterialTint});
}

ShaderRegistry& ShaderRegistry::Default() {
    static ShaderRegistry registry;
    return registry;
}

void ShaderRegistry::Register(std::string name, Shader shader) { m_shaders[std::move(name)] = std::move(shader); }

const Shader& ShaderRegistry::Find(std::string_view name) {
    if (auto it = m_shaders.find(name); it != m_shaders.end()) return it->second;
    if (m_warned.insert(std::string(name)).second) {
        Log::Warning("renderer: no shader '" + std::string(name) + "', drawing with '" + std::string(kDefaultShader) + "'");
    }
    return m_shaders.find(kDefaultShader)->second;
}

}  // namespace ardel::engine::render
