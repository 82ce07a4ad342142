# Link dependencies of the correction library.
find_package(tinyxml2 REQUIRED)
list(APPEND LMV_LIBRARY_DEPS tinyxml2::tinyxml2)
