# Receive path and packet decoding.
target_sources(ql7350s-bench PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/BenchProtocol.cpp)
target_link_libraries(ql7350s-bench PRIVATE protocol codec)
