// The record-file reader over arbitrary bytes. Every row it accepts must be
// written and read back to the same line: the program reads back every file
// it writes. The first byte picks the decimal separator.

#include "RecordFile.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    const RecordFileFormat format =
        (data[0] & 1) ? RecordFileFormat{u',', u'.'} : RecordFileFormat{u'.', u':'};
    RecordFileReader reader(format);
    if (!reader.SetData(QByteArray(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1))))
        return 0;
    RecordStore store;
    RecordRow row;
    for (int n = 0; n < 10000 && reader.Next(row) == RecordFileReader::Status::Row; ++n) {
        store.append(row);
        QByteArray line;
        RecordFile::AppendLine(line, row, format);
        RecordFileReader again(format);
        RecordRow back;
        if (!again.SetData(RecordFile::HeaderLine() + line) ||
            again.Next(back) != RecordFileReader::Status::Row)
            std::abort();
        QByteArray lineAgain;
        RecordFile::AppendLine(lineAgain, back, format);
        if (lineAgain != line)
            std::abort();
    }
    if (reader.Position() > reader.Size())
        std::abort();
    return 0;
}
