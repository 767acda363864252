// glTF models (.gltf with its buffers, or .glb) flattened into one mesh: every triangle
// primitive of every node of the default scene, placed by the node transforms, coloured by
// its material's base colour and vertex colours, glowing with its emissive colour. glTF is
// right-handed; the engine is left-handed, so X is mirrored (a model's forward, +Z, stays forward).
#pragma once

#include <filesystem>
#include <string>
#include <variant>

#include "render/mesh_data.h"

namespace cb::render {

// The mesh, or why the file cannot be used (missing, malformed, no triangles).
std::variant<MeshData, std::string> load_gltf(const std::filesystem::path& file);

}  // namespace cb::render
