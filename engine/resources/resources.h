#pragma once
/// Resources by path without extension ("Config/gun", "Prefabs/UI/MainUI") under an asset root: a
/// folder on desktop, the APK's assets on Android, both read through SDL's file access. Each kind
/// of resource has its own file endings, so asking for the wrong kind finds nothing:
///   text      .json .txt
///   template  .object.json   (see template.h)
/// and whatever other modules register (sprites .png, audio clips .wav .ogg, ...).

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/scene/handle.h"

namespace engine {

/// Base of every loaded resource.
class Asset : public Tracked {
 public:
  ~Asset() override = default;
  /// The path it was loaded from, without extension.
  std::string path;
};

/// A text resource.
class TextAsset : public Asset {
 public:
  std::string text;
};

/// An asynchronous load: done on a later frame, then `asset` holds the result or null.
class LoadRequest {
 public:
  /// Whether the load has finished (successfully or not).
  bool isDone() const { return _done; }
  /// The loaded resource; null while loading, or when nothing of the asked kind is there.
  std::shared_ptr<const Asset> asset() const { return _asset; }
  /// Why a finished load gave nothing (as Resources::lastError gives it); "" otherwise.
  const std::string& error() const { return _error; }
  /// The result as a T, or null.
  template <class T>
  std::shared_ptr<const T> as() const {
    return std::dynamic_pointer_cast<const T>(_asset);
  }

 private:
  friend class Resources;
  bool _done = false;
  std::shared_ptr<const Asset> _asset;
  std::string _error;
  std::string _path;
  std::type_index _kind = typeid(void);
};

class Resources {
 public:
  /// Turns a file's bytes into a resource; returns null and fills `error` when it cannot.
  using Loader = std::function<std::shared_ptr<Asset>(
      Resources& resources, const std::string& bytes, const std::string& path, std::string& error)>;

  /// Resources under the folder `root` ("" for the SDL base path's "assets" folder).
  explicit Resources(std::string root);
  Resources(const Resources&) = delete;
  Resources& operator=(const Resources&) = delete;

  const std::string& root() const { return _root; }

  /// Registers a kind: its file endings, in the order they are tried, and its loader. `cache`
  /// keeps loaded resources of the kind for the rest of the run (templates, clips, sprites).
  template <class T>
  void registerKind(std::vector<std::string> extensions, Loader loader, bool cache) {
    registerKind(typeid(T), std::move(extensions), std::move(loader), cache);
  }
  void registerKind(std::type_index kind, std::vector<std::string> extensions, Loader loader,
                    bool cache);

  /// Loads the resource of kind T at `path`, or null with an error logged (missing, wrong kind,
  /// unreadable, or a file that refers back to itself while it loads).
  template <class T>
  std::shared_ptr<const T> load(std::string_view path) {
    return std::dynamic_pointer_cast<const T>(load(path, typeid(T)));
  }
  /// Loads whatever kind of resource the path names: cached kinds first, then the others, each in
  /// registration order.
  std::shared_ptr<const Asset> loadAny(std::string_view path);
  std::shared_ptr<const Asset> load(std::string_view path, std::type_index kind);

  /// Starts a load that completes on a later frame (see pump).
  template <class T>
  std::shared_ptr<LoadRequest> loadAsync(std::string_view path) {
    return loadAsync(path, typeid(T));
  }
  std::shared_ptr<LoadRequest> loadAsync(std::string_view path, std::type_index kind);

  /// Completes the loads asked for before this call. Scene::tick does not know about resources:
  /// whoever runs the frames calls this once per frame (an input system does).
  void pump();

  /// Lets go of the cached resources that nothing else holds (the system is low on memory); they
  /// load again when next asked for. Returns how many were let go.
  std::size_t releaseUnused();

  /// Why the last load that gave nothing gave nothing: the file and the reason
  /// ("'Config/level.json' is a folder, not a file"); "" after a load that gave a resource.
  const std::string& lastError() const { return _lastError; }

  /// Reads a file below the root into `out`; false when it is not there, or (with `why` set to
  /// the reason) when something is there that cannot be read as a file: a folder, or a file
  /// without read permission.
  bool readFile(const std::string& relativePath, std::string& out,
                std::string* why = nullptr) const;

 private:
  struct Kind {
    std::type_index type;
    std::vector<std::string> extensions;
    Loader loader;
    bool cache;
  };
  const Kind* kindOf(std::type_index type) const;
  /// Logs an error and gives null when the file cannot be read; `logMissing` says whether a
  /// missing file is an error too.
  std::shared_ptr<const Asset> loadKind(std::string_view path, const Kind& kind, bool logMissing);

  std::string _root;
  std::vector<Kind> _kinds;
  std::unordered_map<std::string, std::shared_ptr<const Asset>> _cache;
  std::vector<std::shared_ptr<LoadRequest>> _pending;
  /// Cache keys of the loads under way, innermost last, to stop a file that includes itself.
  std::vector<std::string> _loading;
  std::string _lastError;
};

}  // namespace engine
