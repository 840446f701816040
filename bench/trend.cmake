# Trend record file load and save against bare zlib; a trend download
# through the simulated bridge against the line rate.
find_package(ZLIB REQUIRED)
target_sources(ql7350s-bench PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/BenchTrend.cpp)
target_link_libraries(ql7350s-bench PRIVATE trend logging bridge sim ZLIB::ZLIB)
