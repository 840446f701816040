/*
 * Packs record rows into 32-byte entries held in blocks of 8192, so growth never moves earlier
 * rows. Texts are cut to MaxTextLength and interned in FStrings. A row's seven mode and unit texts
 * with its range bounds form a Shape interned in FShapes, so each entry keeps one shape index.
 * Each of the four reading cells becomes a 32-bit code: empty, a number held inline, an index into
 * FWideNumbers for longer numbers, or an interned text id. Readers rebuild the cells from these
 * tables, as QStrings or as views into the tables and a caller's scratch.
 */
#include "RecordStore.h"

#include <cstring>
#include <stdexcept>

namespace {

// Value code, 32 bits: the top two bits say what the rest holds.
constexpr uint32_t TagEmpty = 0;
// Inline layout: tag in bits 30-31, the seven bits from header() in bits 23-29 and the magnitude
// in bits 0-22, so magnitudes below 8388608 fit.
constexpr uint32_t TagNumber = 1; // sign, separator, decimals and a 23-bit magnitude inline
// The 64-bit entry holds header() in bits 57-63 and the magnitude in bits 0-56.
constexpr uint32_t TagWide = 2;   // index of a 64-bit number code
constexpr uint32_t TagString = 3; // index of an interned text
constexpr int TagShift = 30;
constexpr uint32_t IndexMask = (1u << TagShift) - 1;

constexpr int InlineMagnitudeBits = 23;
constexpr int WideMagnitudeBits = 57;
// parseNumber stops at 17 digits, so any magnitude it accepts fits WideMagnitudeBits.
constexpr int MaxDigits = 17; // 10^17 - 1 < 2^57
// Decimals must fit the four low bits of header().
constexpr int MaxDecimals = 15;

// A reading text such as "-0.0012", "+1.25" or "600", split so that it can be
// rebuilt character for character: at most one sign, an integer part without
// leading zeros (a lone "0" allowed), optionally a separator ('.' or ',') and
// 1-15 decimals. Anything else ("OL", "1.", "007", "1e5") is kept as text.
struct Number {
    bool minus = false;
    bool plus = false;
    bool comma = false;
    // For "-0.0012": minus set, decimals 4 and magnitude 12; the digits of both parts are read as
    // one integer with the separator dropped.
    unsigned decimals = 0;
    uint64_t magnitude = 0;
};

// Returns true only when the whole of `s` fits the form above; on false `n` may be half filled and
// callers use it no further.
bool parseNumber(const QString& s, Number& n) {
    const int len = s.size();
    int i = 0;
    if (i < len && (s[i] == u'-' || s[i] == u'+')) {
        n.minus = s[i] == u'-';
        n.plus = !n.minus;
        ++i;
    }
    const int intStart = i;
    int digits = 0;
    while (i < len && s[i] >= u'0' && s[i] <= u'9') {
        n.magnitude = n.magnitude * 10 + (s[i].unicode() - u'0');
        ++i;
        // The 18th digit fails this check only after being added, and 10^18 - 1 still fits in 64
        // bits, so the magnitude cannot overflow.
        if (++digits > MaxDigits)
            return false;
    }
    const int intDigits = i - intStart;
    // No integer digits ("+", ".5") or a leading zero before more digits ("007") rejects the text,
    // so every accepted number formats back to the same characters.
    if (intDigits == 0 || (intDigits > 1 && s[intStart] == u'0'))
        return false;
    if (i < len && (s[i] == u'.' || s[i] == u',')) {
        n.comma = s[i] == u',';
        ++i;
        const int fracStart = i;
        while (i < len && s[i] >= u'0' && s[i] <= u'9') {
            n.magnitude = n.magnitude * 10 + (s[i].unicode() - u'0');
            ++i;
            if (++digits > MaxDigits)
                return false;
        }
        n.decimals = unsigned(i - fracStart);
        // A bare separator ("1.") or more than 15 decimals rejects the text; leading zeros of the
        // decimals count as digits.
        if (n.decimals == 0 || n.decimals > MaxDecimals)
            return false;
    }
    // Trailing characters, such as the "e5" of "1e5", reject the text.
    return i == len;
}

// The reading text of `n` into `out` (at least 32 characters); returns its
// length.
template <typename Char> int formatNumberInto(const Number& n, Char* out) {
    // Digits are collected lowest first; padding to decimals + 1 restores the zeros the magnitude
    // lost, e.g. magnitude 12 with 4 decimals gives 2,1,0,0,0 and prints as "0.0012".
    char digits[24];
    int count = 0;
    uint64_t m = n.magnitude;
    // The do/while writes one '0' for magnitude 0.
    do {
        digits[count++] = char('0' + m % 10);
        m /= 10;
    } while (m != 0);
    while (count < int(n.decimals) + 1)
        digits[count++] = '0';

    int o = 0;
    if (n.minus)
        out[o++] = '-';
    else if (n.plus)
        out[o++] = '+';
    // Walks from the highest digit down and puts the separator after the digit that has `decimals`
    // digits below it.
    for (int k = count - 1; k >= 0; --k) {
        out[o++] = Char(digits[k]);
        if (k == int(n.decimals) && n.decimals > 0)
            out[o++] = n.comma ? ',' : '.';
    }
    return o;
}

QString formatNumber(const Number& n) {
    char out[32];
    // Every character is ASCII, and the longest text, a sign, 17 digits and a separator, stays
    // well inside 32.
    return QString::fromLatin1(out, formatNumberInto(n, out));
}

// Minus, plus and comma go to bits 6, 5 and 4 and decimals to bits 0-3; fromHeader undoes this.
uint64_t header(const Number& n) {
    return (uint64_t(n.minus) << 6) | (uint64_t(n.plus) << 5) | (uint64_t(n.comma) << 4) |
           n.decimals;
}

Number fromHeader(uint64_t h, uint64_t magnitude) {
    Number n;
    n.minus = (h >> 6) & 1;
    n.plus = (h >> 5) & 1;
    n.comma = (h >> 4) & 1;
    n.decimals = unsigned(h & 0xF);
    n.magnitude = magnitude;
    return n;
}

// Caps the index at 30 bits; beyond that the store throws std::length_error rather than letting
// the index spill into the tag.
uint32_t tagged(uint32_t tag, size_t index) {
    if (index > IndexMask)
        throw std::length_error("record store: too many distinct values");
    return (tag << TagShift) | uint32_t(index);
}

} // namespace

// Reuses the non-const overload, which only hands out a pointer and changes nothing.
const QString* RecordRow::text(int column) const {
    return const_cast<RecordRow*>(this)->text(column);
}

QString* RecordRow::text(int column) {
    switch (column) {
    case RecordField::AMode_Primary:
        return &modePrimary;
    case RecordField::AMode_Secondary:
        return &modeSecondary;
    case RecordField::AMode_Other:
        return &modeOther;
    case RecordField::AMainValue:
        return &mainValue;
    case RecordField::AMainUnit:
        return &mainUnit;
    case RecordField::AAux1Value:
        return &aux1Value;
    case RecordField::AAux1Unit:
        return &aux1Unit;
    case RecordField::AAux2Value:
        return &aux2Value;
    case RecordField::AAux2Unit:
        return &aux2Unit;
    case RecordField::AAux3Value:
        return &aux3Value;
    case RecordField::AAux3Unit:
        return &aux3Unit;
    default:
        return nullptr;
    }
}

// Mixes the seven text ids and both range bounds by xor and multiply; negative bounds enter by
// their 32-bit pattern.
size_t RecordStore::ShapeHash::operator()(const Shape& s) const noexcept {
    uint64_t h = 1469598103934665603ull;
    auto mix = [&h](uint64_t v) { h = (h ^ v) * 1099511628211ull; };
    for (uint32_t t : s.text)
        mix(t);
    mix(uint32_t(s.rangeMin));
    mix(uint32_t(s.rangeMax));
    return size_t(h);
}

RecordStore::RecordStore() {
    // Id 0 also matches the zero id of each fresh SlotCache, whose null text compares equal to an
    // empty one.
    FStrings.emplace_back(); // id 0 is the empty text
    FStringIds.insert(QString(), 0);
}

RecordStore::~RecordStore() = default;

uint32_t RecordStore::intern(const QString& text) {
    // Cutting before the lookup makes texts that agree in their first 20 characters share one id.
    const QString cut = text.left(MaxTextLength);
    auto it = FStringIds.constFind(cut);
    if (it != FStringIds.constEnd())
        return it.value();
    const uint32_t id = uint32_t(FStrings.size());
    if (id > IndexMask)
        throw std::length_error("record store: too many distinct texts");
    FStrings.push_back(cut);
    FStringIds.insert(cut, id);
    return id;
}

uint32_t RecordStore::internSlot(int slot, const QString& text) {
    SlotCache& cache = FSlotCache[slot];
    // Texts over MaxTextLength skip the cache, which holds only cut texts, and go straight to
    // intern.
    if (text.size() <= MaxTextLength) {
        // A reader that keeps its strings from row to row shares them with
        // the cache: the same characters need no comparison.
        if (text.constData() == cache.text.constData() && text.size() == cache.text.size())
            return cache.id;
        if (cache.text == text) {
            // Taking over the caller's string lets the same reader's next identical string pass
            // the pointer test above.
            cache.text = text;
            return cache.id;
        }
    }
    cache.id = intern(text);
    // For a long text the cache keeps the stored cut copy rather than the original.
    cache.text = text.size() <= MaxTextLength ? text : FStrings[cache.id];
    return cache.id;
}

uint32_t RecordStore::internShape(const Shape& shape) {
    // Consecutive readings nearly always share their shape.
    if (FLastShape != UINT32_MAX && FShapes[FLastShape] == shape)
        return FLastShape;
    // Shapes are never removed, clear included, so a new shape's id is its index in FShapes and
    // FLastShape stays valid.
    auto it = FShapeIds.find(shape);
    if (it == FShapeIds.end()) {
        it = FShapeIds.emplace(shape, uint32_t(FShapes.size())).first;
        FShapes.push_back(shape);
    }
    FLastShape = it->second;
    return FLastShape;
}

uint32_t RecordStore::encodeValue(const QString& raw) {
    // Empty gives code 0: the empty tag with index 0.
    if (raw.isEmpty())
        return TagEmpty << TagShift;
    // Cut to the same 20 characters as interned texts before parsing, so a value reads back as a
    // stored text would.
    const QString text = raw.size() > MaxTextLength ? raw.left(MaxTextLength) : raw;
    Number n;
    if (parseNumber(text, n)) {
        // E.g. "600" has magnitude 600 and goes inline; "123456789" exceeds 2^23 - 1 and takes a
        // FWideNumbers entry.
        if (n.magnitude < (1ull << InlineMagnitudeBits))
            return (TagNumber << TagShift) | uint32_t(header(n) << InlineMagnitudeBits) |
                   uint32_t(n.magnitude);
        // Each wide number gets its own entry; equal values are not shared.
        FWideNumbers.push_back((header(n) << WideMagnitudeBits) | n.magnitude);
        return tagged(TagWide, FWideNumbers.size() - 1);
    }
    return tagged(TagString, intern(text));
}

namespace {

// The number a value code holds; false for texts and empty values.
bool numberOf(uint32_t code, const std::vector<uint64_t>& wideNumbers, Number& n) {
    const uint32_t index = code & IndexMask;
    switch (code >> TagShift) {
    case TagNumber:
        // The 30 index bits split into the header above bit 23 and the magnitude below it.
        n = fromHeader(index >> InlineMagnitudeBits, index & ((1u << InlineMagnitudeBits) - 1));
        return true;
    case TagWide: {
        const uint64_t w = wideNumbers[index];
        n = fromHeader(w >> WideMagnitudeBits, w & ((1ull << WideMagnitudeBits) - 1));
        return true;
    }
    default:
        return false;
    }
}

} // namespace

QString RecordStore::decodeValue(uint32_t code) const {
    Number n;
    if (numberOf(code, FWideNumbers, n))
        return formatNumber(n);
    if ((code >> TagShift) == TagString)
        return FStrings[code & IndexMask];
    // Empty codes decode to a null QString.
    return QString();
}

void RecordStore::textViews(int index, QStringView (&out)[RecordField::Count],
                            TextScratch (&scratch)[4]) const {
    const Packed& p = at(index);
    const Shape& shape = FShapes[p.shape];
    // The shape's seven slots in Shape::text order, matching the slot numbers pack uses.
    static constexpr int kShapeColumns[7] = {
        RecordField::AMode_Primary, RecordField::AMode_Secondary, RecordField::AMode_Other,
        RecordField::AMainUnit,     RecordField::AAux1Unit,       RecordField::AAux2Unit,
        RecordField::AAux3Unit};
    for (int k = 0; k < 7; ++k)
        out[kShapeColumns[k]] = FStrings[shape.text[k]];
    for (int k = 0; k < 4; ++k) {
        const uint32_t code = p.value[k];
        // Value columns sit two apart, AMainValue (7), AAux1Value (9), AAux2Value (11) and
        // AAux3Value (13), each followed by its unit.
        QStringView& cell = out[RecordField::AMainValue + 2 * k];
        Number n;
        if (numberOf(code, FWideNumbers, n))
            cell = QStringView(scratch[k].chars, formatNumberInto(n, scratch[k].chars));
        else if ((code >> TagShift) == TagString)
            cell = FStrings[code & IndexMask];
        else
            cell = QStringView();
    }
}

RecordStore::Packed RecordStore::pack(const RecordRow& row) {
    Shape shape{};
    // Slot numbers must match kShapeColumns in textViews and the slot indexes used by row and
    // text.
    shape.text[0] = internSlot(0, row.modePrimary);
    shape.text[1] = internSlot(1, row.modeSecondary);
    shape.text[2] = internSlot(2, row.modeOther);
    shape.text[3] = internSlot(3, row.mainUnit);
    shape.text[4] = internSlot(4, row.aux1Unit);
    shape.text[5] = internSlot(5, row.aux2Unit);
    shape.text[6] = internSlot(6, row.aux3Unit);
    shape.rangeMin = row.rangeMin;
    shape.rangeMax = row.rangeMax;

    Packed p{};
    p.time = row.time;
    p.no = row.no;
    p.shape = internShape(shape);
    p.value[0] = encodeValue(row.mainValue);
    p.value[1] = encodeValue(row.aux1Value);
    p.value[2] = encodeValue(row.aux2Value);
    p.value[3] = encodeValue(row.aux3Value);
    return p;
}

void RecordStore::append(const RecordRow& row) {
    // Packing first means a throw from interning leaves the row count unchanged.
    const Packed p = pack(row);
    // A new block is needed when FCount reaches the end of the last block, e.g. FCount 8192 with
    // one block.
    if ((FCount >> BlockShift) >= int(FBlocks.size()))
        FBlocks.push_back(std::make_unique_for_overwrite<Packed[]>(BlockRows));
    at(FCount) = p;
    ++FCount;
}

void RecordStore::replace(int index, const RecordRow& row) {
    if (index < 0 || index >= FCount)
        throw std::out_of_range("record store: row out of range");
    at(index) = pack(row);
}

void RecordStore::clear() {
    // Interned texts and shapes are few and likely to come back; the rows go.
    FBlocks.clear();
    FBlocks.shrink_to_fit();
    // Only rows refer to wide numbers, so they go with them and new indexes restart from 0.
    FWideNumbers.clear();
    FWideNumbers.shrink_to_fit();
    FCount = 0;
}

const QString& RecordStore::shapeText(int index, int slot) const {
    return FStrings[FShapes[at(index).shape].text[slot]];
}

// Texts longer than MaxTextLength come back cut.
RecordRow RecordStore::row(int index) const {
    const Packed& p = at(index);
    const Shape& s = FShapes[p.shape];
    RecordRow r;
    r.no = p.no;
    r.time = p.time;
    r.modePrimary = FStrings[s.text[0]];
    r.modeSecondary = FStrings[s.text[1]];
    r.modeOther = FStrings[s.text[2]];
    r.rangeMin = s.rangeMin;
    r.rangeMax = s.rangeMax;
    r.mainValue = decodeValue(p.value[0]);
    r.mainUnit = FStrings[s.text[3]];
    r.aux1Value = decodeValue(p.value[1]);
    r.aux1Unit = FStrings[s.text[4]];
    r.aux2Value = decodeValue(p.value[2]);
    r.aux2Unit = FStrings[s.text[5]];
    r.aux3Value = decodeValue(p.value[3]);
    r.aux3Unit = FStrings[s.text[6]];
    return r;
}

int RecordStore::no(int index) const {
    return at(index).no;
}
double RecordStore::time(int index) const {
    return at(index).time;
}
int RecordStore::rangeMin(int index) const {
    return FShapes[at(index).shape].rangeMin;
}
int RecordStore::rangeMax(int index) const {
    return FShapes[at(index).shape].rangeMax;
}
QString RecordStore::mainValue(int index) const {
    return decodeValue(at(index).value[0]);
}
QString RecordStore::mainUnit(int index) const {
    return shapeText(index, 3);
}

QString RecordStore::text(int index, int column) const {
    const Packed& p = at(index);
    switch (column) {
    case RecordField::ANo:
        return QString::number(p.no);
    case RecordField::ATime:
        // 17 significant digits in general notation bring back the exact double.
        return QString::number(p.time, 'g', 17);
    case RecordField::AMode_Primary:
        return shapeText(index, 0);
    case RecordField::AMode_Secondary:
        return shapeText(index, 1);
    case RecordField::AMode_Other:
        return shapeText(index, 2);
    case RecordField::ARangeMin:
        return QString::number(FShapes[p.shape].rangeMin);
    case RecordField::ARangeMax:
        return QString::number(FShapes[p.shape].rangeMax);
    case RecordField::AMainValue:
        return decodeValue(p.value[0]);
    case RecordField::AMainUnit:
        return shapeText(index, 3);
    case RecordField::AAux1Value:
        return decodeValue(p.value[1]);
    case RecordField::AAux1Unit:
        return shapeText(index, 4);
    case RecordField::AAux2Value:
        return decodeValue(p.value[2]);
    case RecordField::AAux2Unit:
        return shapeText(index, 5);
    case RecordField::AAux3Value:
        return decodeValue(p.value[3]);
    case RecordField::AAux3Unit:
        return shapeText(index, 6);
    default:
        // Columns outside the enum give an empty string.
        return QString();
    }
}

size_t RecordStore::memoryBytes() const {
    // Whole blocks count, even a partly filled last one: 8192 × 32 = 262144 bytes each.
    size_t bytes = FBlocks.size() * sizeof(Packed) * BlockRows;
    bytes += FBlocks.capacity() * sizeof(FBlocks[0]);
    bytes += FWideNumbers.capacity() * sizeof(uint64_t);
    // Interned texts: the QString's shared block, the vector slot and a hash
    // node (estimated); they are few, so an estimate is good enough here.
    for (const QString& s : FStrings)
        bytes += sizeof(QString) + 32 + size_t(s.capacity()) * 2 + 48;
    // Shapes: the vector's capacity, a Shape plus 32 bytes per map node, and one pointer per
    // bucket.
    bytes += FShapes.capacity() * sizeof(Shape) + FShapeIds.size() * (sizeof(Shape) + 32) +
             FShapeIds.bucket_count() * sizeof(void*);
    return bytes;
}
