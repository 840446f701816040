// Compact in-memory store of the record table's rows.
//
// A live log may run for days at several readings a second, so rows are kept
// packed: repeated texts (mode names, units, range bounds) are interned as one
// "row shape", and the reading texts are held as small scaled integers when
// they are plain decimal numbers. Every cell reads back exactly as written.
#pragma once

#include <QHash>
#include <QString>
#include <QStringView>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

namespace RecordField {
// Column order of the table, of the grid and of record files.
enum : int {
    ANo,
    ATime,
    AMode_Primary,
    AMode_Secondary,
    AMode_Other,
    ARangeMin,
    ARangeMax,
    AMainValue,
    AMainUnit,
    AAux1Value,
    AAux1Unit,
    AAux2Value,
    AAux2Unit,
    AAux3Value,
    AAux3Unit,
    Count
};
} // namespace RecordField

// One row as the window and the files see it.
struct RecordRow {
    int no = 0;
    double time = 0.0; // days since 30 December 1899, local wall clock
    QString modePrimary;
    QString modeSecondary;
    QString modeOther;
    int rangeMin = 0;
    int rangeMax = 0;
    QString mainValue;
    QString mainUnit;
    QString aux1Value;
    QString aux1Unit;
    QString aux2Value;
    QString aux2Unit;
    QString aux3Value;
    QString aux3Unit;

    bool operator==(const RecordRow&) const = default;

    // Text fields by column number (AMode_Primary ... AAux3Unit); nullptr for
    // the numeric columns.
    const QString* text(int column) const;
    QString* text(int column);
};

class RecordStore {
public:
    // Text fields hold at most this many characters; longer texts are cut.
    static constexpr int MaxTextLength = 20;

    RecordStore();
    ~RecordStore();
    RecordStore(const RecordStore&) = delete;
    RecordStore& operator=(const RecordStore&) = delete;

    int size() const { return FCount; }
    bool isEmpty() const { return FCount == 0; }

    void append(const RecordRow& row);
    // Replaces row `index` (0-based) in place.
    void replace(int index, const RecordRow& row);
    void clear();

    RecordRow row(int index) const;
    int no(int index) const;
    double time(int index) const;
    int rangeMin(int index) const;
    int rangeMax(int index) const;
    QString mainValue(int index) const;
    QString mainUnit(int index) const;
    // The cell's text: integers in decimal, ATime as its date-time number in
    // general notation (the grid formats ATime itself).
    QString text(int index, int column) const;

    // Room for the characters of a number cell.
    struct TextScratch {
        char16_t chars[32];
    };
    // The text cells of row `index` (AMode_Primary ... AAux3Unit; the other
    // entries are left alone) without making QStrings: views of the store's
    // own copies, or of `scratch` for the readings kept as numbers. Valid
    // while the store and `scratch` are unchanged.
    void textViews(int index, QStringView (&out)[RecordField::Count],
                   TextScratch (&scratch)[4]) const;

    // Heap bytes held by the store, for the memory budget.
    size_t memoryBytes() const;

private:
    struct Shape {
        uint32_t text[7]; // Mode_Primary, Mode_Secondary, Mode_Other, 4 units
        int32_t rangeMin;
        int32_t rangeMax;
        bool operator==(const Shape&) const = default;
    };
    struct ShapeHash {
        size_t operator()(const Shape& s) const noexcept;
    };
    struct Packed {
        double time;
        int32_t no;
        uint32_t shape;
        uint32_t value[4]; // Main, Aux1, Aux2, Aux3
    };
    static_assert(sizeof(Packed) == 32);
    static constexpr int BlockShift = 13;
    static constexpr int BlockRows = 1 << BlockShift;

    uint32_t intern(const QString& text);
    uint32_t internSlot(int slot, const QString& text);
    uint32_t internShape(const Shape& shape);
    uint32_t encodeValue(const QString& text);
    QString decodeValue(uint32_t code) const;
    Packed pack(const RecordRow& row);
    Packed& at(int index) { return FBlocks[index >> BlockShift][index & (BlockRows - 1)]; }
    const Packed& at(int index) const {
        return FBlocks[index >> BlockShift][index & (BlockRows - 1)];
    }
    const QString& shapeText(int index, int slot) const;

    std::vector<std::unique_ptr<Packed[]>> FBlocks;
    int FCount = 0;

    std::vector<QString> FStrings;
    QHash<QString, uint32_t> FStringIds;
    std::vector<Shape> FShapes;
    std::unordered_map<Shape, uint32_t, ShapeHash> FShapeIds;
    uint32_t FLastShape = UINT32_MAX;
    struct SlotCache {
        QString text;
        uint32_t id = 0;
    };
    SlotCache FSlotCache[7];            // last text of each shape slot, to skip the hash
    std::vector<uint64_t> FWideNumbers; // numbers too long for the inline code
};
