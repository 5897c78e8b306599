# Built-in resources: every file of resources/ (plus the fonts from the
# system's DejaVu package) becomes a byte array in vol_resources.
add_library(vol_resources STATIC ${CMAKE_SOURCE_DIR}/cmake/empty.cpp)
target_link_libraries(vol_resources PUBLIC vol_deps)
