#include "app/core/data_dir.h"

#include "citybus_paths.h"

namespace cb {

AppPaths prepare_app_paths(const Options& o) {
    AppPaths p;
    p.data_dir = o.data_dir ? *o.data_dir : default_data_dir();
    p.content_dir = CITYBUS_CONTENT_DIR;
    // A directory that cannot be made shows as the store's own error when it opens the save.
    std::error_code ec;
    std::filesystem::create_directories(p.data_dir, ec);
    if (o.fresh)
        for (auto& f : game_files(p.data_dir)) std::filesystem::remove(f, ec);
    return p;
}

}  // namespace cb
