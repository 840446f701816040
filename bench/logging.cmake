# Benchmarks of the record table (src/logging): its row store, its files and
# its printed report.
target_sources(ql7350s-bench PRIVATE
  ${CMAKE_CURRENT_SOURCE_DIR}/BenchLogging.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/BenchRecordFiles.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/BenchJournal.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/RecordReadings.cpp)
target_link_libraries(ql7350s-bench PRIVATE logging)
