/*
 * Builds the text that sets an existing file beside its replacement. factsOf takes size and time
 * from the platform layer once, and detailText later formats those stored values through the
 * caller's LocaleFormat. Both its functions must be set, since calling an empty std::function
 * throws.
 */
#include "core/overwritedetail.h"

#include "core/platform/files.h"

#include <iterator>

namespace overwritedetail {

namespace {

FileFacts factsOfPath(const std::string& path) {
    const platform::FileIdentity identity = platform::identityOfPath(path);
    FileFacts facts;
    facts.known = identity.known();
    facts.size = identity.size;
    facts.modified = platform::modifiedSecondsSince1970(identity);
    return facts;
}

std::string fileText(const FileFacts& file, const LocaleFormat& format) {
    if (!file.known)
        return "?";
    return sizeText(file.size, format) + ", " + format.dateTime(file.modified);
}

} // namespace

Facts factsOf(const std::string& source, const std::string& target) {
    // Facts holds the existing file first, so target comes before source here, the reverse of the
    // parameters.
    return {factsOfPath(target), factsOfPath(source)};
}

std::string sizeText(std::int64_t bytes, const LocaleFormat& format) {
    if (bytes < 1024)
        return format.number(static_cast<double>(bytes), 0) + (bytes == 1 ? " byte" : " bytes");
    static const char* const kUnits[] = {" KB", " MB", " GB", " TB"};
    // 614,400 bytes start as 600 KB; one more division gives 0.586, written as 0.6 MB. Beyond TB
    // the number just grows.
    double value = static_cast<double>(bytes) / 1024;
    std::size_t unit = 0;
    // A tenth of the next unit already reads better than hundreds of this one: "0.6 MB".
    while (unit + 1 < std::size(kUnits) && value >= 102.4) {
        value /= 1024;
        ++unit;
    }
    return format.number(value, 1) + kUnits[unit];
}

std::string detailText(const Facts& facts, const LocaleFormat& format) {
    return "Existing: " + fileText(facts.existing, format) +
           " \xe2\x80\x94 New: " + fileText(facts.incoming, format);
}

} // namespace overwritedetail
