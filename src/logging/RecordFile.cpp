#include "RecordFile.h"

#include "Measurement.h"

#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>
#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

const char* const kHeader = "NO.\tTime\tMode_Primary\tMode_Secondary\tMode_Other\tRangeMin\t"
                            "RangeMax\tMainValue\tMainUnit\tAux1Value\tAux1Unit\tAux2Value\t"
                            "Aux2Unit\tAux3Value\tAux3Unit\tReserved(Ignore)\r\n";

const char* const kColumnNames[RecordFile::ColumnCount] = {
    "NO.",      "Time",      "Mode_Primary", "Mode_Secondary",  "Mode_Other", "RangeMin",
    "RangeMax", "MainValue", "MainUnit",     "Aux1Value",       "Aux1Unit",   "Aux2Value",
    "Aux2Unit", "Aux3Value", "Aux3Unit",     "Reserved(Ignore)"};

constexpr QLatin1StringView kNull("NULL");
constexpr int kExactTimeColumn = 15;

// The cells of one line as the writer takes them: a row's own strings or
// views into the store, so that no QString is made per cell.
struct LineCells {
    int no = 0;
    double time = 0;
    int rangeMin = 0;
    int rangeMax = 0;
    QStringView text[RecordField::Count];
};

// A character as UTF-8 (at most 4 bytes), for the separators.
struct Utf8Char {
    char bytes[4];
    int size = 0;
};

char* putUtf8(char* d, QStringView s) {
    const qsizetype n = s.size();
    const char16_t* p = s.utf16();
    for (qsizetype i = 0; i < n; ++i) {
        uint32_t c = p[i];
        if (c < 0x80) {
            *d++ = char(c);
        } else if (c < 0x800) {
            *d++ = char(0xC0 | (c >> 6));
            *d++ = char(0x80 | (c & 0x3F));
        } else {
            if (c >= 0xD800 && c <= 0xDFFF) {
                const bool pair =
                    c < 0xDC00 && i + 1 < n && p[i + 1] >= 0xDC00 && p[i + 1] <= 0xDFFF;
                if (pair) {
                    c = 0x10000 + ((c - 0xD800) << 10) + (p[++i] - 0xDC00);
                    *d++ = char(0xF0 | (c >> 18));
                    *d++ = char(0x80 | ((c >> 12) & 0x3F));
                    *d++ = char(0x80 | ((c >> 6) & 0x3F));
                    *d++ = char(0x80 | (c & 0x3F));
                    continue;
                }
                c = 0xFFFD; // a lone surrogate is no character
            }
            *d++ = char(0xE0 | (c >> 12));
            *d++ = char(0x80 | ((c >> 6) & 0x3F));
            *d++ = char(0x80 | (c & 0x3F));
        }
    }
    return d;
}

Utf8Char utf8Of(QChar c) {
    Utf8Char u;
    u.size = int(putUtf8(u.bytes, QStringView(&c, 1)) - u.bytes);
    return u;
}

char* putChar(char* d, const Utf8Char& c) {
    for (int k = 0; k < c.size; ++k)
        *d++ = c.bytes[k];
    return d;
}

char* putNull(char* d) {
    std::memcpy(d, "NULL", 4);
    return d + 4;
}

char* putText(char* d, QStringView text) {
    return text.isEmpty() ? putNull(d) : putUtf8(d, text);
}

char* putInt(char* d, int value) {
    return std::to_chars(d, d + 12, value).ptr;
}

// "00" to "99", to turn numbers into digits two at a time.
constexpr auto kDigitPairs = [] {
    std::array<char, 200> pairs{};
    for (int i = 0; i < 100; ++i) {
        pairs[size_t(2 * i)] = char('0' + i / 10);
        pairs[size_t(2 * i + 1)] = char('0' + i % 10);
    }
    return pairs;
}();

char* putTwo(char* d, int v) {
    std::memcpy(d, &kDigitPairs[size_t(2 * (v % 100))], 2);
    return d + 2;
}

// "yyyy-mm-dd_hh:mm:ss" with the locale's time separator.
char* putTimeText(char* d, double time, const Utf8Char& separator, ql::DateTimeDecoder& decode) {
    const auto p = decode(time);
    if (!p)
        return putNull(d);
    d = putTwo(d, p->year / 100);
    d = putTwo(d, p->year % 100);
    *d++ = '-';
    d = putTwo(d, p->month);
    *d++ = '-';
    d = putTwo(d, p->day);
    *d++ = '_';
    d = putTwo(d, p->hour);
    d = putChar(d, separator);
    d = putTwo(d, p->minute);
    d = putChar(d, separator);
    return putTwo(d, p->second);
}

// The `count` (even) last decimal digits of `value` into `out`.
void putDigitPairs(char* out, uint64_t value, int count) {
    for (int k = count - 2; k >= 0; k -= 2) {
        std::memcpy(out + k, &kDigitPairs[size_t(2 * (value % 100))], 2);
        value /= 100;
    }
}

// `value` in general notation with 15 significant digits, as
// std::to_chars(general, 15) writes it, for 1 <= |value| < 1e15: there the
// digits are the value scaled by a power of ten and rounded half to even,
// which 128-bit integers give exactly and far faster than the library's
// arbitrary-precision path. Null for other values.
char* putGeneral15Fast(char* d, double value, const Utf8Char& decimalPoint) {
    static constexpr auto kPow10 = [] {
        std::array<uint64_t, 16> p{};
        p[0] = 1;
        for (size_t k = 1; k < p.size(); ++k)
            p[k] = p[k - 1] * 10;
        return p;
    }();
    const double a = std::fabs(value);
    if (!(a >= 1.0 && a < 1e15))
        return nullptr;
    int exponent = 0; // decimal exponent of the first digit
    while (a >= double(kPow10[size_t(exponent + 1)]))
        ++exponent;
    const int decimals = 14 - exponent;
    // a = mantissa / 2^shift; 4 <= shift <= 52 since 1 <= a < 2^50.
    const auto bits = std::bit_cast<uint64_t>(a);
    const uint64_t mantissa = (bits & ((1ull << 52) - 1)) | (1ull << 52);
    const int shift = 1075 - int(bits >> 52);
    const unsigned __int128 scaled = (unsigned __int128)mantissa * kPow10[size_t(decimals)];
    uint64_t digits = uint64_t(scaled >> shift);
    const unsigned __int128 rest = scaled & (((unsigned __int128)1 << shift) - 1);
    const unsigned __int128 half = (unsigned __int128)1 << (shift - 1);
    if (rest > half || (rest == half && (digits & 1)))
        ++digits;
    if (digits >= kPow10[15]) // rounded up into the next decade
        return nullptr;
    char text[16];
    putDigitPairs(text, digits, 16); // a leading zero, then the 15 digits
    const char* first = text + 1;
    int last = 14; // trailing zeros of the fraction are not written
    while (last > exponent && first[last] == '0')
        --last;
    if (value < 0)
        *d++ = '-';
    std::memcpy(d, first, size_t(exponent + 1));
    d += exponent + 1;
    if (last > exponent) {
        d = putChar(d, decimalPoint);
        std::memcpy(d, first + exponent + 1, size_t(last - exponent));
        d += last - exponent;
    }
    return d;
}

// General notation with at most 15 significant digits; "NULL" for a row
// without a time.
char* putExactTime(char* d, double time, const Utf8Char& decimalPoint) {
    if (!std::isfinite(time))
        return putNull(d);
    if (char* end = putGeneral15Fast(d, time, decimalPoint))
        return end;
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf, time, std::chars_format::general, 15);
    for (const char* p = buf; p != r.ptr; ++p) {
        if (*p == '.')
            d = putChar(d, decimalPoint);
        else
            *d++ = *p;
    }
    return d;
}

void appendCells(QByteArray& out, const LineCells& cells, const Utf8Char& decimalPoint,
                 const Utf8Char& timeSeparator, ql::DateTimeDecoder& decode) {
    qsizetype bound = 256;
    for (QStringView t : cells.text)
        bound += 3 * t.size() + 5;
    const qsizetype start = out.size();
    if (out.capacity() < start + bound)
        out.reserve(std::max(2 * out.capacity(), start + bound));
    out.resize(start + bound);
    char* const begin = out.data() + start;
    char* d = begin;
    d = putInt(d, cells.no);
    *d++ = '\t';
    d = putTimeText(d, cells.time, timeSeparator, decode);
    for (int column = RecordField::AMode_Primary; column < RecordField::Count; ++column) {
        *d++ = '\t';
        if (column == RecordField::ARangeMin)
            d = putInt(d, cells.rangeMin);
        else if (column == RecordField::ARangeMax)
            d = putInt(d, cells.rangeMax);
        else
            d = putText(d, cells.text[column]);
    }
    *d++ = '\t';
    d = putExactTime(d, cells.time, decimalPoint);
    *d++ = '\r';
    *d++ = '\n';
    out.truncate(start + (d - begin));
}

bool isBlank(const char* b, const char* e) {
    for (; b != e; ++b)
        if (uint8_t(*b) > 32)
            return false;
    return true;
}

void trimSpaces(const char*& b, const char*& e) {
    while (b != e && (*b == ' '))
        ++b;
    while (e != b && (e[-1] == ' '))
        --e;
}

// memcmp for the few bytes of a field, without the call.
bool sameBytes(const char* a, const char* b, qsizetype n) {
    if (n > 16)
        return std::memcmp(a, b, size_t(n)) == 0;
    for (qsizetype k = 0; k < n; ++k)
        if (a[k] != b[k])
            return false;
    return true;
}

bool isNull(const char* b, const char* e) {
    return e - b == 4 && std::memcmp(b, "NULL", 4) == 0;
}

// Windows-1252 bytes 0x80..0x9F; the five unassigned ones keep their value.
const char16_t kCp1252High[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                  0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                  0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                  0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Length of the valid UTF-8 sequence at `p`, 0 when it is not one.
int utf8SequenceLength(const uint8_t* p, const uint8_t* end) {
    const uint8_t c = p[0];
    int n;
    uint32_t min;
    if (c < 0x80)
        return 1;
    if (c >= 0xC2 && c <= 0xDF) {
        n = 2;
        min = 0x80;
    } else if (c >= 0xE0 && c <= 0xEF) {
        n = 3;
        min = 0x800;
    } else if (c >= 0xF0 && c <= 0xF4) {
        n = 4;
        min = 0x10000;
    } else {
        return 0;
    }
    if (end - p < n)
        return 0;
    uint32_t cp = c & (0x3F >> (n - 1));
    for (int k = 1; k < n; ++k) {
        if ((p[k] & 0xC0) != 0x80)
            return 0;
        cp = (cp << 6) | (p[k] & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return n;
}

// How many bytes from the start of `data` are valid UTF-8, stopping before a
// sequence that the end cuts short (the next block may complete it); -1 when
// an invalid sequence comes first.
qsizetype validUtf8Prefix(const char* data, qsizetype size) {
    const auto* p = reinterpret_cast<const uint8_t*>(data);
    const auto* end = p + size;
    while (p != end) {
        // Eight ASCII bytes at a time: the usual content of a record file.
        while (end - p >= 8) {
            uint64_t word;
            std::memcpy(&word, p, 8);
            if (word & 0x8080808080808080ull)
                break;
            p += 8;
        }
        if (p == end)
            break;
        const int n = utf8SequenceLength(p, end);
        if (n == 0) {
            const uint8_t c = *p;
            const int needed = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
            if (c >= 0xC2 && c <= 0xF4 && end - p < needed)
                return qsizetype(reinterpret_cast<const char*>(p) - data);
            return -1;
        }
        p += n;
    }
    return size;
}

// The first two bytes are a UTF-16 byte-order mark (either order).
bool isUtf16Bom(const char* p) {
    const auto a = uint8_t(p[0]);
    const auto b = uint8_t(p[1]);
    return (a == 0xFF && b == 0xFE) || (a == 0xFE && b == 0xFF);
}

bool isValidUtf8(const char* data, qsizetype size) {
    return validUtf8Prefix(data, size) == size;
}

// Puts the position after each TAB of [b, e) into `after`, at most `room`
// of them; returns how many there were, `room` + 1 when there were more.
int splitAtTabs(const char* b, const char* e, const char** after, int room) {
    int count = 0;
    const char* p = b;
#if defined(__SSE2__)
    // Sixteen bytes at a time: a line holds about a hundred.
    const __m128i tab = _mm_set1_epi8('\t');
    for (; e - p >= 16; p += 16) {
        auto mask = unsigned(_mm_movemask_epi8(
            _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), tab)));
        while (mask) {
            if (count == room)
                return room + 1;
            after[count++] = p + std::countr_zero(mask) + 1;
            mask &= mask - 1;
        }
    }
#endif
    for (; p != e; ++p) {
        if (*p == '\t') {
            if (count == room)
                return room + 1;
            after[count++] = p + 1;
        }
    }
    return count;
}

} // namespace

RecordFileFormat RecordFileFormat::FromLocale(const QLocale& locale) {
    RecordFileFormat f;
    const QString point = locale.decimalPoint();
    if (point.size() == 1)
        f.decimalPoint = point[0];
    // The separator that follows the hours in the locale's short time form.
    const QString time = locale.timeFormat(QLocale::ShortFormat);
    qsizetype i = 0;
    while (i < time.size() && time[i] != u'h' && time[i] != u'H')
        ++i;
    if (i < time.size()) {
        while (i < time.size() && (time[i] == u'h' || time[i] == u'H'))
            ++i;
        if (i < time.size() && !time[i].isLetter() && time[i] != u'\'')
            f.timeSeparator = time[i];
    }
    return f;
}

namespace RecordFile {

QByteArray HeaderLine() {
    return QByteArray(kHeader);
}

void AppendLine(QByteArray& out, const RecordRow& row, const RecordFileFormat& format) {
    LineCells cells;
    cells.no = row.no;
    cells.time = row.time;
    cells.rangeMin = row.rangeMin;
    cells.rangeMax = row.rangeMax;
    for (int column = 0; column < RecordField::Count; ++column)
        if (const QString* text = row.text(column))
            cells.text[column] = *text;
    ql::DateTimeDecoder decode;
    appendCells(out, cells, utf8Of(format.decimalPoint), utf8Of(format.timeSeparator), decode);
}

QString WithExtension(const QString& fileName) {
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    if (suffix == u"xls" || suffix == u"txt" || suffix == u"xml")
        return fileName;
    return fileName + QStringLiteral(".xls");
}

QString Write(const QString& fileName, const RecordStore& store, const RecordFileFormat& format) {
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    constexpr qsizetype kChunk = 1 << 20;
    QByteArray buffer;
    buffer.reserve(kChunk + 4096);
    buffer.append(HeaderLine());
    const Utf8Char point = utf8Of(format.decimalPoint);
    const Utf8Char separator = utf8Of(format.timeSeparator);
    RecordStore::TextScratch scratch[4];
    LineCells cells;
    ql::DateTimeDecoder decode;
    const int rows = store.size();
    for (int i = 0; i < rows; ++i) {
        cells.no = store.no(i);
        cells.time = store.time(i);
        cells.rangeMin = store.rangeMin(i);
        cells.rangeMax = store.rangeMax(i);
        store.textViews(i, cells.text, scratch);
        appendCells(buffer, cells, point, separator, decode);
        if (buffer.size() >= kChunk) {
            if (file.write(buffer) != buffer.size())
                return file.errorString();
            buffer.truncate(0);
        }
    }
    if (file.write(buffer) != buffer.size())
        return file.errorString();
    if (!file.commit())
        return file.errorString();
    return QString();
}

} // namespace RecordFile

// --- reading ------------------------------------------------------------------

RecordFileReader::RecordFileReader(const RecordFileFormat& format) : FFormat(format) {}

RecordFileReader::~RecordFileReader() = default;

bool RecordFileReader::Fail(const QString& text) {
    FError = text;
    FFailed = true;
    return false;
}

bool RecordFileReader::FailRead() {
    return Fail(
        QStringLiteral("%1 cannot be read: %2.").arg(FFile->fileName(), FFile->errorString()));
}

bool RecordFileReader::Open(const QString& fileName) {
    const QFileInfo info(fileName);
    if (info.isDir())
        return Fail(QStringLiteral("%1 is a folder, not a file.").arg(fileName));
    if (!info.exists())
        return Fail(QStringLiteral("%1 does not exist.").arg(fileName));
    // Read, never mapped: another program may shorten the file while it
    // loads, and a mapping would then fault instead of reporting it.
    FFile = std::make_unique<QFile>(fileName);
    if (!FFile->open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return Fail(QStringLiteral("%1 cannot be opened: %2.").arg(fileName, FFile->errorString()));

    // The encoding and the test for binary data need the whole content: a
    // first pass over it block by block.
    QByteArray block(FBlockSize + 4, Qt::Uninitialized);
    qsizetype carry = 0; // bytes of a UTF-8 sequence that the block cut short
    qint64 size = 0;
    bool validUtf8 = true;
    bool binary = false;
    char head[2] = {};
    for (;;) {
        const qint64 n = FFile->read(block.data() + carry, FBlockSize);
        if (n < 0)
            return FailRead();
        if (n == 0)
            break;
        for (qint64 k = 0; size + k < 2 && k < n; ++k)
            head[size + k] = block[carry + k];
        if (size < 2 && size + n >= 2 && isUtf16Bom(head)) {
            // UTF-16 is turned into UTF-8 as a whole.
            if (!FFile->seek(0))
                return FailRead();
            QByteArray all = FFile->readAll();
            if (FFile->error() != QFileDevice::NoError)
                return FailRead();
            return SetData(std::move(all));
        }
        size += n;
        binary = binary || std::memchr(block.constData() + carry, 0, size_t(n));
        if (validUtf8) {
            const qsizetype avail = carry + qsizetype(n);
            const qsizetype done = validUtf8Prefix(block.constData(), avail);
            validUtf8 = done >= 0;
            carry = validUtf8 ? avail - done : 0;
            if (carry)
                std::memmove(block.data(), block.constData() + done, size_t(carry));
        }
    }
    validUtf8 = validUtf8 && carry == 0;
    if (!FFile->seek(0))
        return FailRead();

    FContent = QByteArray();
    FBegin = FPos = FEnd = nullptr;
    FOffset = 0;
    FSize = size;
    FAtEnd = false;
    FLfKnown = false;
    FFailed = false;
    // The first block holds a byte-order mark whole, however small blocks are.
    do {
        if (!Fill())
            return false;
    } while (FEnd - FBegin < 3 && !FAtEnd);
    return Start(validUtf8, binary);
}

bool RecordFileReader::SetData(QByteArray content) {
    FFile.reset();
    FContent = std::move(content);
    FBegin = FPos = FContent.constData();
    FEnd = FBegin + FContent.size();
    FOffset = 0;
    FSize = FContent.size();
    FAtEnd = true;
    const auto* u = reinterpret_cast<const uint8_t*>(FBegin);
    if (FSize >= 2 && isUtf16Bom(FBegin)) {
        // UTF-16: turned into UTF-8 once, then read like any other file.
        QStringDecoder decoder(u[0] == 0xFF ? QStringConverter::Utf16LE
                                            : QStringConverter::Utf16BE);
        const QString text = decoder(QByteArrayView(FBegin + 2, FSize - 2));
        FContent = text.toUtf8();
        FBegin = FPos = FContent.constData();
        FEnd = FBegin + FContent.size();
        FSize = FContent.size();
        return Start(true, std::memchr(FBegin, 0, size_t(FSize)) != nullptr);
    }
    const qsizetype bom = (FSize >= 3 && u[0] == 0xEF && u[1] == 0xBB && u[2] == 0xBF) ? 3 : 0;
    return Start(isValidUtf8(FBegin, FSize),
                 std::memchr(FBegin + bom, 0, size_t(FSize - bom)) != nullptr);
}

bool RecordFileReader::Start(bool validUtf8, bool binary) {
    FPos = FBegin;
    FLine = 0;
    FLfKnown = false;
    std::fill(std::begin(FPrevious), std::end(FPrevious), Previous());
    FError.clear();
    FFailed = false;
    if (FSize == 0)
        return Fail(QStringLiteral("The file is empty."));

    const auto* u = reinterpret_cast<const uint8_t*>(FBegin);
    if (FEnd - FBegin >= 3 && u[0] == 0xEF && u[1] == 0xBB && u[2] == 0xBF) {
        FPos += 3;
        FEncoding = Encoding::Utf8;
    } else {
        FEncoding = validUtf8 ? Encoding::Utf8 : Encoding::Windows1252;
    }
    if (binary)
        return Fail(QStringLiteral("The file holds binary data, not text."));

    // The header line is dropped whatever it holds: fields go by position.
    const char* b;
    const char* e;
    if (!ReadLine(b, e))
        return FFailed ? false : Fail(QStringLiteral("The file is empty."));
    return true;
}

bool RecordFileReader::Fill() {
    if (FAtEnd || !FFile)
        return true;
    const qsizetype keep = FEnd - FPos;
    const qsizetype from = keep > 0 ? FPos - FContent.constData() : 0;
    FOffset += FPos - FBegin;
    if (FContent.size() < keep + FBlockSize)
        FContent.resize(keep + FBlockSize);
    char* data = FContent.data();
    if (keep > 0)
        std::memmove(data, data + from, size_t(keep));
    const qint64 n = FFile->read(data + keep, FContent.size() - keep);
    FBegin = FPos = data;
    FEnd = data + keep + std::max<qint64>(n, 0);
    // Whatever pointed into the block before has moved.
    FLfKnown = false;
    std::fill(std::begin(FPrevious), std::end(FPrevious), Previous());
    if (n < 0)
        return FailRead();
    if (n == 0) {
        FAtEnd = true;
        if (FOffset + keep < FSize)
            return Fail(QStringLiteral("Line %1: the file became shorter while it was read.")
                            .arg(FLine + 1));
        return true;
    }
    if (std::memchr(data + keep, 0, size_t(n)))
        return Fail(QStringLiteral("The file holds binary data, not text."));
    return true;
}

bool RecordFileReader::ReadLine(const char*& b, const char*& e) {
    const char* cr;
    for (;;) {
        if (FPos >= FEnd && FAtEnd)
            return false;
        // The next LF is remembered: in a file with CR line ends there is
        // none, and looking for it on every line would scan to the end.
        if (!FLfKnown || (FLf && FLf < FPos)) {
            FLf = static_cast<const char*>(std::memchr(FPos, '\n', size_t(FEnd - FPos)));
            FLfKnown = true;
        }
        const char* stop = FLf ? FLf : FEnd;
        cr = static_cast<const char*>(std::memchr(FPos, '\r', size_t(stop - FPos)));
        // A line is complete at an LF, at a CR followed by something else
        // than LF, or at the end of the content.
        if (FLf || FAtEnd || (cr && cr + 1 < FEnd))
            break;
        if (!Fill())
            return false;
    }
    b = FPos;
    if (cr) {
        // CR LF, or a CR alone.
        e = cr;
        FPos = (cr + 1 == FLf) ? FLf + 1 : cr + 1;
    } else {
        e = FLf ? FLf : FEnd;
        FPos = FLf ? FLf + 1 : FEnd;
    }
    ++FLine;
    return true;
}

void RecordFileReader::DecodeText(QString& out, const char* b, const char* e) const {
    // The store keeps at most MaxTextLength characters; decoding more would
    // only cost time and memory on a hostile file.
    const qsizetype room = std::min<qsizetype>(e - b, RecordStore::MaxTextLength);
    out.resize(room);
    char16_t* d = reinterpret_cast<char16_t*>(out.data());
    qsizetype n = 0;
    const auto* p = reinterpret_cast<const uint8_t*>(b);
    const auto* end = reinterpret_cast<const uint8_t*>(e);
    while (p != end && n < room) {
        const uint8_t c = *p;
        if (c < 0x80) {
            d[n++] = c;
            ++p;
        } else if (FEncoding == Encoding::Windows1252) {
            d[n++] = c < 0xA0 ? kCp1252High[c - 0x80] : char16_t(c);
            ++p;
        } else {
            const int len = utf8SequenceLength(p, end);
            if (len == 0) { // only after a UTF-8 byte-order mark
                d[n++] = 0xFFFD;
                ++p;
                continue;
            }
            uint32_t cp = c & (0x3F >> (len - 1));
            for (int k = 1; k < len; ++k)
                cp = (cp << 6) | (p[k] & 0x3F);
            p += len;
            if (cp >= 0x10000) {
                if (n + 2 > room)
                    break;
                cp -= 0x10000;
                d[n++] = char16_t(0xD800 + (cp >> 10));
                d[n++] = char16_t(0xDC00 + (cp & 0x3FF));
            } else {
                d[n++] = char16_t(cp);
            }
        }
    }
    out.truncate(n);
}

bool RecordFileReader::FailField(int column, const char* b, const char* e, const char* what) {
    QString shown;
    DecodeText(shown, b, e);
    return Fail(
        QStringLiteral("Line %1, column %2 (%3): \"%4\" is not %5.")
            .arg(FLine)
            .arg(column + 1)
            .arg(QLatin1StringView(kColumnNames[column]), shown.left(20), QLatin1StringView(what)));
}

bool RecordFileReader::ReadInt(int column, const char* b, const char* e, int& out) {
    trimSpaces(b, e);
    if (isNull(b, e)) {
        out = 0;
        return true;
    }
    const char* start = (b != e && *b == '+') ? b + 1 : b;
    const auto r = std::from_chars(start, e, out);
    if (start == e || r.ec != std::errc() || r.ptr != e)
        return FailField(column, b, e, "a whole number");
    return true;
}

bool RecordFileReader::ReadTime(const char* b, const char* e, double& out) {
    trimSpaces(b, e);
    if (isNull(b, e)) {
        out = std::nan("");
        return true;
    }
    // The locale's decimal separator, or a point.
    char buf[40];
    qsizetype n = 0;
    const char16_t point = FFormat.decimalPoint.unicode();
    QByteArray pointBytes;
    if (point >= 0x80)
        pointBytes = QString(FFormat.decimalPoint).toUtf8();
    for (const char* p = b; p != e; ++p) {
        if (n >= qsizetype(sizeof buf))
            return FailField(kExactTimeColumn, b, e, "a date-time number");
        if (point < 0x80 && *p == char(point)) {
            buf[n++] = '.';
        } else if (!pointBytes.isEmpty() && e - p >= pointBytes.size() &&
                   std::memcmp(p, pointBytes.constData(), size_t(pointBytes.size())) == 0) {
            buf[n++] = '.';
            p += pointBytes.size() - 1;
        } else {
            buf[n++] = *p;
        }
    }
    double value = 0;
    const auto r = std::from_chars(buf, buf + n, value, std::chars_format::general);
    if (n == 0 || r.ec != std::errc() || r.ptr != buf + n || !ql::IsDateTime(value))
        return FailField(kExactTimeColumn, b, e, "a date-time number");
    out = value;
    return true;
}

RecordFileReader::Status RecordFileReader::Next(RecordRow& row) {
    if (FFailed)
        return Status::Error;
    const char* b;
    const char* e;
    do {
        if (!ReadLine(b, e))
            return FFailed ? Status::Error : Status::End;
    } while (isBlank(b, e));

    // Field k runs from fields[k] to fields[k + 1] - 1.
    const char* fields[RecordFile::ColumnCount + 1];
    fields[0] = b;
    const int count = splitAtTabs(b, e, fields + 1, RecordFile::ColumnCount) + 1;
    if (count != RecordFile::ColumnCount) {
        Fail(count > RecordFile::ColumnCount ? QStringLiteral("Line %1: more than %2 fields.")
                                                   .arg(FLine)
                                                   .arg(RecordFile::ColumnCount)
                                             : QStringLiteral("Line %1: %2 fields instead of %3.")
                                                   .arg(FLine)
                                                   .arg(count)
                                                   .arg(RecordFile::ColumnCount));
        return Status::Error;
    }
    fields[RecordFile::ColumnCount] = e + 1;
    auto fieldEnd = [&](int k) { return fields[k + 1] - 1; };

    if (!ReadInt(RecordField::ANo, fields[0], fieldEnd(0), row.no) ||
        !ReadInt(RecordField::ARangeMin, fields[5], fieldEnd(5), row.rangeMin) ||
        !ReadInt(RecordField::ARangeMax, fields[6], fieldEnd(6), row.rangeMax) ||
        !ReadTime(fields[15], e, row.time))
        return Status::Error;
    for (int column = RecordField::AMode_Primary; column < RecordField::Count; ++column) {
        QString* text = row.text(column);
        if (!text)
            continue;
        const char* fb = fields[column];
        const char* fe = fieldEnd(column);
        // Mode names and units repeat from line to line: a field that reads
        // as the previous line's, in a string the caller left alone, stays.
        Previous& prev = FPrevious[column];
        if (text->constData() == prev.chars && text->size() == prev.size &&
            fe - fb == prev.end - prev.begin && sameBytes(fb, prev.begin, fe - fb))
            continue;
        if (isNull(fb, fe))
            text->truncate(0);
        else
            DecodeText(*text, fb, fe);
        prev = {fb, fe, text->constData(), text->size()};
    }
    return Status::Row;
}
