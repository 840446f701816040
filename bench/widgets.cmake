# The chart's paint, cursor and append costs (src/widgets), measured against
# QCustomPlot and Qt Charts as anchors in the same run.
find_package(QCustomPlotQt6 QUIET)
find_package(Qt6 QUIET COMPONENTS Charts)
if(QCustomPlotQt6_FOUND AND Qt6Charts_FOUND)
  target_sources(ql7350s-bench PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/BenchWidgets.cpp)
  target_link_libraries(ql7350s-bench PRIVATE widgets QCustomPlotQt6::QCustomPlotQt6 Qt6::Charts)
else()
  # A benchmark without its anchor would silently lose its figure: refuse instead.
  # scripts/deps installs both (Qt Charts needs the Qt OpenGL development files).
  message(FATAL_ERROR "QCustomPlot (Qt 6) or Qt Charts missing, the anchors of the chart "
          "benchmarks: run scripts/deps, or configure with -DQL_BUILD_BENCH=OFF")
endif()
