// libFuzzer target for models: every input is loaded as a .glb and as a .gltf. Loading must
// give a mesh whose indices name its vertices, or an error; a crash or a sanitizer report is
// a bug.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <variant>

#include "fuzz_file.h"
#include "render/gltf_mesh.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    for (const char* suffix : {".glb", ".gltf"}) {
        const auto file = cb::fuzz::write_input(suffix, data, size);
        auto result = cb::render::load_gltf(file);
        if (auto* mesh = std::get_if<cb::render::MeshData>(&result)) {
            for (auto i : mesh->indices)
                if (i >= mesh->vertices.size()) std::abort();
        }
    }
    return 0;
}
