# Link dependencies of the correction library.
find_package(tinyxml2 REQUIRED)
list(APPEND LMV_LIBRARY_DEPS tinyxml2::tinyxml2)

# libsvm (Debian libsvm-dev): no package configuration, so an imported target of its own.
find_path(LMV_SVM_INCLUDE_DIR svm.h PATH_SUFFIXES libsvm REQUIRED)
find_library(LMV_SVM_LIBRARY svm REQUIRED)
if(NOT TARGET lmv_libsvm)
  add_library(lmv_libsvm UNKNOWN IMPORTED GLOBAL)
  set_target_properties(lmv_libsvm PROPERTIES IMPORTED_LOCATION ${LMV_SVM_LIBRARY}
                        INTERFACE_INCLUDE_DIRECTORIES ${LMV_SVM_INCLUDE_DIR})
endif()
list(APPEND LMV_LIBRARY_DEPS lmv_libsvm)
