#pragma once
/// A shared library opened while the program runs (`dlopen`), for one the program needs only
/// sometimes or only later: linked, every start would pay for loading it, the libraries it needs
/// and their relocations. Linux only.

#include <dlfcn.h>

#include <string>
#include <type_traits>

namespace engine {

/// One library opened by its file name, its symbols bound at once and kept to itself
/// (`RTLD_NOW | RTLD_LOCAL`). It is never closed: the functions taken from it stay valid for the
/// rest of the process, as a linked library's would.
class SharedLibrary {
 public:
  /// Opens `fileName` ("libcurl.so.4"); false, with the loader's reason in `why`, when it cannot.
  bool open(const char* fileName, std::string& why) {
    _handle = dlopen(fileName, RTLD_NOW | RTLD_LOCAL);
    if (!_handle) why = dlerror();
    return _handle != nullptr;
  }

  /// Sets the function pointer `function` to the library's function `name`. One it does not have
  /// leaves `function` null and, if `why` is still empty, says so there ("it has no
  /// curl_easy_init"), so a run of gets ends with the first missing name in `why`.
  template <class Function>
  void get(Function& function, const char* name, std::string& why) const {
    static_assert(std::is_pointer_v<Function>, "a function pointer");
    function = _handle ? reinterpret_cast<Function>(dlsym(_handle, name)) : nullptr;
    if (!function && why.empty()) why = std::string("it has no ") + name;
  }

 private:
  void* _handle = nullptr;
};

}  // namespace engine
