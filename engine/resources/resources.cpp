/*
 * Turns a path into an asset by trying the file endings of a registered kind under the root and
 * passing the bytes to that kind's loader. Loaders receive this object and may load further
 * resources, so loadKind can be re-entered; the _loading stack catches circular references.
 * Asynchronous requests only wait in a queue until pump loads them on the calling thread. The
 * outcome of each load goes through the shared _lastError, which the next load overwrites.
 */
#include "engine/resources/resources.h"

#include <SDL.h>

#include <algorithm>
#include <filesystem>

#include "engine/log/log.h"

namespace engine {

namespace {
std::string defaultRoot() {
  // SDL's base path ends with a separator, so "assets" is appended directly. It may be null, which
  // leaves a root relative to the working directory.
  char* base = SDL_GetBasePath();
  std::string root = base ? std::string(base) + "assets" : std::string("assets");
  SDL_free(base);
  return root;
}
}  // namespace

Resources::Resources(std::string root) : _root(root.empty() ? defaultRoot() : std::move(root)) {
  registerKind<TextAsset>(
      {".json", ".txt"},
      [](Resources&, const std::string& bytes, const std::string&, std::string&) {
        auto text = std::make_shared<TextAsset>();
        text->text = bytes;
        return text;
      },
      false);
}

void Resources::registerKind(std::type_index kind, std::vector<std::string> extensions,
                             Loader loader, bool cache) {
  // Replacing in place keeps the kind's position, and with it its turn in loadAny. Assets already
  // cached for the kind stay cached. Loaders must not register kinds, since loadKind holds a
  // reference into _kinds while they run.
  for (auto& k : _kinds) {
    if (k.type == kind) {
      k = Kind{kind, std::move(extensions), std::move(loader), cache};
      return;
    }
  }
  _kinds.push_back(Kind{kind, std::move(extensions), std::move(loader), cache});
}

const Resources::Kind* Resources::kindOf(std::type_index type) const {
  for (const auto& k : _kinds)
    if (k.type == type) return &k;
  return nullptr;
}

std::size_t Resources::releaseUnused() {
  // A count of 1 means that only the cache holds the asset. An asset held by another cached one
  // can go in the same pass only if its holder was erased before it was visited, so a second call
  // may free more.
  return std::erase_if(_cache, [](const auto& entry) { return entry.second.use_count() == 1; });
}

bool Resources::readFile(const std::string& relativePath, std::string& out,
                         std::string* why) const {
  const std::string full = _root + "/" + relativePath;
  auto refuse = [&](const std::string& reason) {
    if (why) *why = "'" + relativePath + "' " + reason;
    return false;
  };
  // A folder opens as a file on some systems and then reports a size it does not have. (Inside
  // an Android package there are no folders to meet.)
  std::error_code failure;
  if (std::filesystem::is_directory(full, failure)) return refuse("is a folder, not a file");
  SDL_RWops* file = SDL_RWFromFile(full.c_str(), "rb");
  if (!file) {
    if (std::filesystem::exists(full, failure))
      return refuse(std::string("cannot be read: ") + SDL_GetError());
    return false;
  }
  const Sint64 size = SDL_RWsize(file);
  out.clear();
  // SDL reports a negative size when it cannot tell the length, so that case, like zero, is read
  // in chunks until nothing more comes. With a known size, the string is cut to the bytes actually
  // read.
  if (size > 0) {
    out.resize(static_cast<std::size_t>(size));
    const std::size_t got = SDL_RWread(file, out.data(), 1, out.size());
    out.resize(got);
  } else {
    char buffer[4096];
    std::size_t got = 0;
    while ((got = SDL_RWread(file, buffer, 1, sizeof buffer)) > 0) out.append(buffer, got);
  }
  SDL_RWclose(file);
  return true;
}

std::shared_ptr<const Asset> Resources::loadKind(std::string_view path, const Kind& kind,
                                                 bool logMissing) {
  // The type name is part of the key, so one path can be cached as several kinds without them
  // colliding.
  const std::string key = std::string(kind.type.name()) + "|" + std::string(path);
  if (kind.cache) {
    if (auto it = _cache.find(key); it != _cache.end()) {
      _lastError.clear();
      return it->second;
    }
  }
  std::string bytes;
  auto fail = [this](std::string reason) -> std::shared_ptr<const Asset> {
    log::error("{}", reason);
    _lastError = std::move(reason);
    return nullptr;
  };
  for (const auto& ext : kind.extensions) {
    const std::string file = std::string(path) + ext;
    std::string unreadable;
    if (!readFile(file, bytes, &unreadable)) {
      // Something in the file's place that cannot be read is an error, not a reason to look
      // for the next ending.
      if (!unreadable.empty()) {
        log::error("cannot load {}", unreadable);
        _lastError = std::move(unreadable);
        return nullptr;
      }
      continue;
    }
    // If A's loader loads B and B's loader loads A, _loading holds A and B when A comes up again,
    // and that inner load fails instead of recursing forever.
    if (std::find(_loading.begin(), _loading.end(), key) != _loading.end())
      return fail(fmt::format("cannot load '{}': it refers back to itself", file));
    std::string error;
    _loading.push_back(key);
    std::shared_ptr<Asset> made = kind.loader(*this, bytes, std::string(path), error);
    _loading.pop_back();
    if (!made)
      return fail(fmt::format("cannot load '{}': {}", file, error.empty() ? "unreadable" : error));
    made->path = std::string(path);
    if (kind.cache) _cache.emplace(key, made);
    // A nested load may have failed while the loader still made an asset, so its leftover reason
    // is cleared.
    _lastError.clear();
    return made;
  }
  std::string tried;
  for (const auto& ext : kind.extensions) tried += (tried.empty() ? "" : ", ") + ext;
  std::string missing = fmt::format("the resource '{}' is missing (looked for {})", path, tried);
  if (logMissing) log::error("{} under {}", missing, _root);
  _lastError = std::move(missing);
  return nullptr;
}

std::shared_ptr<const Asset> Resources::load(std::string_view path, std::type_index kind) {
  const Kind* k = kindOf(kind);
  if (!k) {
    _lastError = fmt::format("cannot load '{}': its kind of resource is not registered", path);
    log::error("{}", _lastError);
    return nullptr;
  }
  return loadKind(path, *k, true);
}

// A kind whose file exists but fails to load logs its own error, and the search goes on with the
// next kind. When all fail, the general message below replaces the individual reasons in
// _lastError.
std::shared_ptr<const Asset> Resources::loadAny(std::string_view path) {
  // A cached kind first: those are the object-like resources a path most often names.
  for (const auto& k : _kinds)
    if (k.cache)
      if (auto found = loadKind(path, k, false)) return found;
  for (const auto& k : _kinds)
    if (!k.cache)
      if (auto found = loadKind(path, k, false)) return found;
  _lastError = fmt::format("no resource of any kind could be loaded from '{}'", path);
  log::error("{} under {}", _lastError, _root);
  return nullptr;
}

std::shared_ptr<LoadRequest> Resources::loadAsync(std::string_view path, std::type_index kind) {
  auto request = std::make_shared<LoadRequest>();
  request->_path = std::string(path);
  request->_kind = kind;
  _pending.push_back(request);
  return request;
}

void Resources::pump() {
  if (_pending.empty()) return;
  std::vector<std::shared_ptr<LoadRequest>> due;
  // Swapping the queue out first means that requests added by loaders during this loop wait for
  // the next pump and do not disturb the iteration.
  due.swap(_pending);
  for (auto& r : due) {
    r->_asset =
        r->_kind == std::type_index(typeid(void)) ? loadAny(r->_path) : load(r->_path, r->_kind);
    if (!r->_asset) r->_error = _lastError;
    r->_done = true;
  }
}

}  // namespace engine
