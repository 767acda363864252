/*
 * Assembles the level scene and its asset tables as JSON text from the content files on disk.
 * Included files are merged first, so a fragment can target an object that came from one of them.
 * Fragments then go in by file name order, and a later one can target what an earlier one added. A
 * file that cannot be read or a target that does not exist throws, so a test stops there instead
 * of running on a partial scene.
 */
#include "road/road_content.h"

#include <filesystem>
#include <algorithm>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include <nlohmann/json.hpp>

namespace cb::test {

namespace {

using Json = nlohmann::json;
namespace fs = std::filesystem;

const fs::path kContent = CITYBUS_CONTENT_DIR;

Json read(const fs::path& file) {
    std::ifstream in(file);
    if (!in) throw std::runtime_error(file.string() + ": cannot be read");
    return Json::parse(in);
}

// The object at a '/'-separated path among `objects` (a scene's roots or an object's
// children).
Json& find(Json& objects, const std::string& path) {
    // For "a/b" this looks for "a" here and then for "b" among its children. The first object with
    // a matching name decides: a namesake after it is not searched.
    const auto slash = path.find('/');
    const std::string first = path.substr(0, slash);
    for (Json& o : objects)
        if (o.value("name", "") == first) {
            if (slash == std::string::npos) return o;
            if (!o.contains("children")) break;
            return find(o["children"], path.substr(slash + 1));
        }
    throw std::runtime_error("no object at " + path);
}

std::vector<fs::path> fragments() {
    std::vector<fs::path> out;
    // The asset fragment holds tables instead of objects and is read by road_asset_tables().
    for (const auto& e : fs::directory_iterator(kContent / "fragments" / "road"))
        if (e.path().extension() == ".json" && e.path().filename() != "assets.json") out.push_back(e.path());
    // Directory iteration has no specified order; sorting keeps the splice the same on every
    // machine.
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace

std::string spliced_gameplay() {
    Json scene = read(kContent / "scenes" / "gameplay.json");
    if (scene.contains("include")) {
        for (const Json& part : scene["include"]) {
            Json included = read(kContent / "scenes" / (part.get<std::string>() + ".json"));
            for (Json& o : included["objects"]) scene["objects"].push_back(std::move(o));
        }
        scene.erase("include");
    }
    for (const fs::path& f : fragments()) {
        Json frag = read(f);
        const std::string target = frag.at("into").at("object").get<std::string>();
        if (target.empty()) {
            for (Json& o : frag["objects"]) scene["objects"].push_back(std::move(o));
            continue;
        }
        // A reference into the scene's own tree. It stays valid below because the pushes grow
        // arrays inside this object, not the array that holds it. A missing "components" or
        // "children" is created by the first push.
        Json& into = find(scene["objects"], target);
        if (frag.contains("components"))
            for (Json& c : frag["components"]) into["components"].push_back(std::move(c));
        if (frag.contains("objects"))
            for (Json& o : frag["objects"]) into["children"].push_back(std::move(o));
    }
    return scene.dump();
}

std::vector<std::string> road_asset_tables() {
    Json road = read(kContent / "fragments" / "road" / "assets.json");
    // These two keys describe the fragment and are not asset tables.
    road.erase("about");
    road.erase("into");
    return {read(kContent / "assets.json").dump(), road.dump()};
}

}  // namespace cb::test
