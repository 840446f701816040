#pragma once

// The user manual, written in Markdown, as a PDF made by Qt's own text layout
// (QTextDocument) and PDF writer (QPdfWriter): A4 pages, pictures scaled to the
// text width, page numbers at the foot.

#include <QString>

// Pictures are referenced as images/NAME.png and read from imageDir. Returns an
// empty string on success, else what went wrong (a missing picture included:
// a manual with holes is not written).
QString WriteManualPdf(const QString& markdown, const QString& imageDir, const QString& pdfPath);
