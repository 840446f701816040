#pragma once

#include <cstddef>

// Asks the system to back the 2 MB-aligned part of a large block with huge
// pages, now. A long curve's paint reads a few values per pixel column from
// far-apart places of arrays of many megabytes: with small pages nearly
// every such read first walks the page tables, and that, not the drawing,
// is what makes a long curve slower to paint than a short one. Only a hint:
// where the system has no huge pages, nothing changes.
void AdviseHugePages(const void* data, std::size_t bytes);
