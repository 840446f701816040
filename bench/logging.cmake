# Benchmarks of the record table's row store (src/logging).
target_sources(ql7350s-bench PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/BenchLogging.cpp)
target_link_libraries(ql7350s-bench PRIVATE logging)
