/*
 * Finds sprites by extensionless path under one root folder, settled on first use: the environment
 * variable if not empty, else the folder set at build time or "assets". Sprites are cached by that
 * path, so later loads share them.
 */
#include "platform/ui/Resources.h"

#include <cstdlib>
#include <filesystem>
#include <map>

namespace engine {

namespace fs = std::filesystem;

namespace {
std::string& RootRef() {
    static std::string root = [] {
        if (const char* env = std::getenv("CROSSRACE_ASSETS"); env && *env) return std::string(env);
#ifdef CROSSRACE_ASSET_DIR
        return std::string(CROSSRACE_ASSET_DIR);
#else
        return std::string("assets");
#endif
    }();
    return root;
}

std::map<std::string, SpriteRef>& Cache() {
    static std::map<std::string, SpriteRef> cache;
    return cache;
}
}  // namespace

const std::string& Resources::Root() { return RootRef(); }

void Resources::SetRoot(const std::string& root) {
    RootRef() = root;
    // Keys do not include the root, so old entries would keep returning the former folder's
    // sprites.
    Cache().clear();
}

std::string Resources::Path(const std::string& relative) { return (fs::path(Root()) / relative).string(); }

SpriteRef Resources::LoadSprite(const std::string& path) {
    // Paths come from the game, but keep them inside the assets folder anyway.
    if (path.empty() || path.find("..") != std::string::npos || path.front() == '/') return nullptr;
    auto& cache = Cache();
    if (auto it = cache.find(path); it != cache.end()) return it->second;
    // An .svg wins over a .png of the same name.
    for (const char* ext : {".svg", ".png"}) {
        std::string file = Path(path + ext);
        std::error_code ec;
        if (fs::is_regular_file(file, ec)) {
            auto sprite = Sprite::FromFile(fs::path(path).filename().string(), file);
            cache[path] = sprite;
            return sprite;
        }
    }
    // A miss is not cached: a file added later is found by the next call.
    return nullptr;
}

}  // namespace engine
