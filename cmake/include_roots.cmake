# An include root is a directory in the build tree holding links to some of the source tree's
# folders, each at its path under the source root (`engine`, `game/core`, ...). A target whose
# include path is such a root can include only the folders linked there: this is how the build
# keeps the engine from the game and each game folder from the folders above it.

# Makes (or brings up to date) the include root `name` holding links to `folders` (paths under the
# source root) and nothing else, and sets `out_var` to its path.
function(veltrap_include_root name out_var)
  set(root ${CMAKE_BINARY_DIR}/include_roots/${name})
  set(wanted "")
  foreach(folder IN LISTS ARGN)
    list(APPEND wanted ${root}/${folder})
  endforeach()
  # Only links are ever removed, never what they point to: a folder dropped from the list must
  # stop resolving, and a link left from an earlier configuration would keep it resolving.
  # Only the root's own directories are looked into, never a linked folder.
  file(GLOB present LIST_DIRECTORIES true ${root}/*)
  foreach(path IN LISTS present)
    if(IS_DIRECTORY ${path} AND NOT IS_SYMLINK ${path})
      file(GLOB inside LIST_DIRECTORIES true ${path}/*)
      list(APPEND present ${inside})
    endif()
  endforeach()
  foreach(path IN LISTS present)
    if(IS_SYMLINK ${path} AND NOT path IN_LIST wanted)
      file(REMOVE ${path})
    endif()
  endforeach()
  foreach(folder IN LISTS ARGN)
    set(link ${root}/${folder})
    if(NOT IS_SYMLINK ${link})
      get_filename_component(parent ${link} DIRECTORY)
      file(MAKE_DIRECTORY ${parent})
      file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${folder} ${link} SYMBOLIC)
    endif()
  endforeach()
  set(${out_var} ${root} PARENT_SCOPE)
endfunction()
