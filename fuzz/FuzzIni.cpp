// The Config.ini reader and editor: any text reads without harm, is written back
// byte for byte, and setting one key changes that key's line (or adds lines)
// and no other byte.

#include "uConfig.h"

#include <cstdint>
#include <cstdlib>

namespace {

const char* const kSections[] = {"Record", "rEcOrD", "Chart", "Journal", ""};
const char* const kKeys[] = {"Points", "isinfinite", "Rate", "Colour", "IsSkipRepeat"};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2)
        return 0;
    // The first two bytes choose the edit; the rest is the file.
    const QByteArray section = kSections[data[0] % 5];
    const QByteArray key = kKeys[(data[0] / 5) % 5];
    const QByteArray value = QByteArray::number(int(data[1]) * 7919 - 1000);
    const QByteArray text(reinterpret_cast<const char*>(data + 2), qsizetype(size - 2));

    TIniText ini(text);
    if (ini.Text() != text)
        std::abort(); // not read back byte for byte
    ReadRecordConfig(ini);

    ini.SetValue(section, key, value);
    const QByteArray out = ini.Text();
    if (TIniText(out).Value(section, key) != value)
        std::abort(); // the key written does not read back

    // Everything before and after the changed place is the same: the bytes
    // taken away lie within one line.
    qsizetype prefix = 0;
    const qsizetype shorter = std::min(text.size(), out.size());
    while (prefix < shorter && text[prefix] == out[prefix])
        ++prefix;
    qsizetype suffix = 0;
    while (suffix < shorter - prefix &&
           text[text.size() - 1 - suffix] == out[out.size() - 1 - suffix])
        ++suffix;
    const QByteArray removed = text.mid(prefix, text.size() - prefix - suffix);
    if (removed.contains('\n'))
        std::abort(); // a line other than the key's was changed

    // Other settings of the same section keep their values.
    const QByteArray other = key == "Rate" ? "Points" : "Rate";
    if (TIniText(out).Value(section, other) != TIniText(text).Value(section, other))
        std::abort();
    return 0;
}
